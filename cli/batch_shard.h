#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gleam::cli {

// Which part of a batch this run takes: every `count`-th movie of the sorted list, starting at
// `index`.
struct BatchShard {
  long long index = 0;
  long long count = 1;
  std::string source;  // where the shard came from, for messages: "--shard", "SLURM_ARRAY_TASK_ID"...
};

// Reads an environment variable; nullopt when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;

// The shard: `--shard K/N` when given; else a Slurm array task (SLURM_ARRAY_TASK_ID with
// SLURM_ARRAY_TASK_COUNT, less SLURM_ARRAY_TASK_MIN and by SLURM_ARRAY_TASK_STEP when the ids
// do not count from 0 by 1; `shard_count` replaces the count); else, only when `shard_count`
// is given, a Kubernetes indexed Job's JOB_COMPLETION_INDEX (from 0) or GNU parallel's
// PARALLEL_SEQ (from 1); else the whole batch. Throws UsageError for values that do not fit.
BatchShard ChooseBatchShard(const std::optional<std::string>& shard_option,
                            std::optional<long long> shard_count, const EnvironmentReader& environment);

// The environment of this process.
std::optional<std::string> ProcessEnvironment(const std::string& name);

// The items of `all` that belong to `shard`, in order.
template <typename T>
std::vector<T> TakeShard(const std::vector<T>& all, const BatchShard& shard) {
  std::vector<T> taken;
  for (std::size_t i = static_cast<std::size_t>(shard.index); i < all.size();
       i += static_cast<std::size_t>(shard.count))
    taken.push_back(all[i]);
  return taken;
}

}  // namespace gleam::cli
