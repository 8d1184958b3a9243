#include "make/engine/lint.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/messages.h"
#include "make/engine/makefile_reader.h"
#include "make/engine/node_graph.h"
#include "make/timestamps/lookup_time.h"
#include "text/ascii.h"

namespace engine {
namespace {

// The words of a line, as the reader splits it.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && text::is_white(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !text::is_white(line[end])) ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// A colon glued to a word, where the reader wants one standing alone: at
// the end of the first word ("a.o:"), or at the start of the second
// (":a.c"); a drive letter's colon ("c:\src") is no such colon.
bool glued_colon(const std::vector<std::string_view>& words) {
  if (!words.empty() && words[0].size() > 1 && words[0].back() == ':') return true;
  if (words.size() > 1 && words[1].size() > 1 && words[1].front() == ':' && words[1].back() != '=') return true;
  if (words.size() == 1) {
    std::size_t colon = words[0].find(':');
    return colon != std::string_view::npos && colon != 1 && colon + 1 < words[0].size();
  }
  return false;
}

}  // namespace

void Lint::warn(int number, const std::string& text) {
  messages_.diagnose("%s:%d: warning: %s\n", name_.c_str(), number, text.c_str());
}

void Lint::line(int number, const char* raw, const char* line) {
  // A line of exactly as many characters as a buffer holds comes in two
  // parts too, the second its newline alone: that one is whole.
  if (cut_line_ > 0 && std::strcmp(raw, "\n") != 0)
    warn(cut_line_, "the line is longer than " + std::to_string(kLineSize - 1) +
                        " characters: the rest is read as a line of its own");
  std::size_t raw_length = std::strlen(raw);
  cut_line_ = raw_length == kLineSize - 1 && raw[raw_length - 1] != '\n' ? number : 0;
  std::string_view text(line);
  std::string habits;
  for (const char* habit : {"$(", "${", "$@", "$<", "$^", "$*", "$?"})
    if (text.find(habit) != std::string_view::npos) habits += (habits.empty() ? "'" : ", '") + std::string(habit) + "'";
  if (!habits.empty())
    warn(number, habits + ": no meaning here, it goes into the script as it stands (a macro is #(NAME))");
  if (!text.empty() && text.back() == '\\')
    warn(number, "a '\\' at the end of a line does not join the next line to it");
  if (text.empty() || text::is_white(text[0])) return;  // a command line

  std::vector<std::string_view> words = words_of(text);
  if (words.empty()) return;
  bool rule = words.size() > 1 && words[1] == ":";
  if (rule) {
    std::string target = text::upper_cased(words[0]);
    if (target.find('%') != std::string::npos)
      warn(number, "'%' is no pattern here: this rule is for a target named '" + target + "'");
    if (target == ".PHONY" || target == ".SUFFIXES" || target == ".DEFAULT")
      warn(number, target + " is an ordinary target here" +
                       (seen_rule_ ? "" : ", and as the first rule it is the one built when no name is given"));
    seen_rule_ = true;
    return;
  }
  if (words.size() > 1 && words[1] == "=") return;  // a macro line
  if (glued_colon(words)) {
    warn(number, "no rule: a rule's colon stands apart ('target : dependencies'); these words are "
                 "dependencies of the target before");
    return;
  }
  std::size_t equals = words[0].find('=');
  bool assignment = equals != std::string_view::npos && equals > 0;
  if (words.size() > 1 && (words[1].front() == '=' || words[1].back() == '=')) assignment = true;  // "=gcc", ":=", "+="
  if (assignment) {
    warn(number, std::string("no macro: a macro is defined as 'NAME = value', its '=' standing apart; these words "
                             "are dependencies") +
                     (seen_rule_ ? " of the target before" : ", and before the first rule there is none"));
  }
}

void Lint::after_walk(const NodeGraph& graph, const timestamps::FileTime& now) {
  std::vector<const Node*> nodes;
  for (const Node* node = graph.node_list; node; node = node->next) nodes.push_back(node);
  Unsaid unsaid;
  timestamps::TimeLookup quiet(disk_, false, unsaid);
  // In the order the makefile names them.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const Node* node = *it;
    timestamps::FileTime stamp = node->time ? *node->time : quiet.lookup_time(node->name, node->spelling).time.value_or(timestamps::zero_time);
    if (stamp == timestamps::zero_time) {
      if (!(node->flags & NODE_ROOT))
        warn(node->line, std::string("no file, no rule, no archive member and no library version answers for ") + node->name);
    } else if (timestamps::compare_time(stamp, now) > 0) {
      warn(node->line, std::string(node->name) + " has a time stamp in the future (" + timestamps::readable(stamp) + ")");
    }
  }
}

}  // namespace engine
