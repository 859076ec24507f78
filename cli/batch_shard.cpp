/*
 * Works out which shard of a batch this run takes, trying the --shard option, then a Slurm array
 * task, then JOB_COMPLETION_INDEX or PARALLEL_SEQ. WholeNumber parses each text strictly and
 * Checked bounds the pair, so every path either returns an index inside 0..count-1 or throws
 * UsageError naming where the value came from. ProcessEnvironment is the getenv-backed reader for
 * ChooseBatchShard.
 */
#include "cli/batch_shard.h"

#include <charconv>
#include <cstdlib>

#include "cli/cli_error.h"

namespace gleam::cli {

namespace {

constexpr long long kMostShards = 1000000;

// The whole text must be the number: from_chars stops at the first non-digit, so "3x" leaves end
// short and is refused, as is a leading '+' or space; a leading '-' parses and is left to Checked.
long long WholeNumber(const std::string& text, const std::string& what) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw UsageError(what + " needs a whole number, not \"" + text + "\"");
  return value;
}

// Bounds the count to 1..kMostShards and the index to 0..count-1; `source` is used both in the
// message and in the returned shard.
BatchShard Checked(long long index, long long count, const std::string& source) {
  if (count < 1 || count > kMostShards)
    throw UsageError("the shard count from " + source + " must be from 1 to " + std::to_string(kMostShards) +
                     ", not " + std::to_string(count));
  if (index < 0 || index >= count)
    throw UsageError("the shard from " + source + " must be from 0 to " + std::to_string(count - 1) +
                     ", not " + std::to_string(index));
  return {index, count, source};
}

}  // namespace

BatchShard ChooseBatchShard(const std::optional<std::string>& shard_option,
                            std::optional<long long> shard_count, const EnvironmentReader& environment) {
  if (shard_option) {
    if (shard_count) throw UsageError("use either --shard K/N or --shard-count N");
    const std::size_t slash = shard_option->find('/');
    if (slash == std::string::npos)
      throw UsageError("option --shard needs K/N, not \"" + *shard_option + "\"");
    return Checked(WholeNumber(shard_option->substr(0, slash), "option --shard"),
                   WholeNumber(shard_option->substr(slash + 1), "option --shard"), "--shard");
  }
  if (std::optional<std::string> id = environment("SLURM_ARRAY_TASK_ID")) {
    const long long task = WholeNumber(*id, "SLURM_ARRAY_TASK_ID");
    std::optional<std::string> count_text = environment("SLURM_ARRAY_TASK_COUNT");
    if (!shard_count && !count_text)
      throw UsageError(
          "SLURM_ARRAY_TASK_ID is set without SLURM_ARRAY_TASK_COUNT: give the count with --shard-count");
    const long long count = shard_count ? *shard_count : WholeNumber(*count_text, "SLURM_ARRAY_TASK_COUNT");
    std::optional<std::string> min_text = environment("SLURM_ARRAY_TASK_MIN");
    std::optional<std::string> step_text = environment("SLURM_ARRAY_TASK_STEP");
    const long long first = min_text ? WholeNumber(*min_text, "SLURM_ARRAY_TASK_MIN") : 0;
    const long long step = step_text ? WholeNumber(*step_text, "SLURM_ARRAY_TASK_STEP") : 1;
    // Slurm ids need not start at 0 or count by 1: with MIN 1 and STEP 2 the ids are 1, 3, 5, and
    // task 5 gives shard (5 - 1) / 2 = 2; an id between steps, or a step below 1, is refused
    // before dividing.
    if (step < 1 || (task - first) % step != 0)
      throw UsageError("SLURM_ARRAY_TASK_ID " + *id + " is not on the array's steps");
    return Checked((task - first) / step, count, "SLURM_ARRAY_TASK_ID");
  }
  // Without --shard-count the other variables are ignored and the whole batch, index 0 of 1, is
  // taken.
  if (!shard_count) return {};
  if (std::optional<std::string> index = environment("JOB_COMPLETION_INDEX"))
    return Checked(WholeNumber(*index, "JOB_COMPLETION_INDEX"), *shard_count, "JOB_COMPLETION_INDEX");
  // PARALLEL_SEQ counts from 1, hence the minus one; a value of 0 becomes -1 and fails in Checked.
  if (std::optional<std::string> sequence = environment("PARALLEL_SEQ"))
    return Checked(WholeNumber(*sequence, "PARALLEL_SEQ") - 1, *shard_count, "PARALLEL_SEQ");
  throw UsageError(
      "--shard-count needs the shard's number from SLURM_ARRAY_TASK_ID, JOB_COMPLETION_INDEX or "
      "PARALLEL_SEQ; "
      "none is set (use --shard K/N)");
}

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace gleam::cli
