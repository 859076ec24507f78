#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gleam::cli {

// One option a command accepts: "--name", optionally "-c", with or without a value.
struct OptionSpec {
  std::string name;     // long name without the dashes
  char short_name = 0;  // 0 when there is none
  bool takes_value = false;
};

// A parsed command line: options by long name (a repeated option keeps its last value)
// and the positional arguments in order. "--name=value", "--name value", "-c value",
// "-cvalue" and grouped flags "-yv" are understood; "--" ends the options.
class Arguments {
 public:
  // Throws UsageError for an unknown option or a missing value.
  Arguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& specs);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

  // Typed readers; UsageError names the option when the value does not fit.
  std::optional<long long> Integer(const std::string& name, long long minimum, long long maximum) const;
  std::optional<double> Number(const std::string& name, double minimum, double maximum) const;

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

}  // namespace gleam::cli
