#include "kelpa/apply.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "dos/file_system.h"
#include "dos/files.h"
#include "kelpa/dos_error.h"
#include "kelpa/new_file.h"
#include "kelpa/text_input.h"

namespace kelpa {
namespace {

// Adds with the wrap-around of 32-bit arithmetic: the line counts and line
// numbers are 32-bit values and no input can make them overflow into
// undefined behaviour.
std::int32_t wrapping_add(std::int32_t a, std::int64_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A step that went well gives nothing; one that ends the run gives its ending.
using Step = std::optional<Ending>;

class Run {
 public:
  Run(TextInput* old_file, TextInput* script, NewFile* new_file)
      : old_(old_file), script_(script), new_(new_file) {}

  Ending apply();

 private:
  Step skip_old_line();
  Step copy_line(TextInput* input, Site site);
  Step write_empty_lines(std::int64_t count);
  Step copy_old_line();
  Step copy_old_lines(std::int32_t up_to);
  Step copy_plain_lines(std::int64_t most, bool* none);
  Step apply_command();

  // Ends the run early with `ending`, unless a write that the small
  // buffer would have made by now fails: that is met first.
  Ending stop(Ending ending);
  Ending failed_read(const TextInput& input, Site site);
  Ending invalid_number(Site site);

  TextInput* old_;
  TextInput* script_;
  NewFile* new_;
  std::int32_t old_lines_ = 0;  // lines taken from the old file, also past its end
  std::int32_t new_lines_ = 0;  // lines written to the new file
};

Ending Run::stop(Ending ending) {
  if (!new_->settle()) return {.kind = Ending::Kind::write_error};
  return ending;
}

Ending Run::failed_read(const TextInput& input, Site site) {
  return stop({.kind = Ending::Kind::run_time_error,
               .code = dos_error(input.error(), Direction::reading),
               .site = site});
}

Ending Run::invalid_number(Site site) {
  return stop({.kind = Ending::Kind::run_time_error, .code = INVALID_NUMERIC_FORMAT, .site = site});
}

Step Run::skip_old_line() {
  if (old_->skip_line() == ReadStatus::failed) return failed_read(*old_, Site::old_line);
  old_lines_ = wrapping_add(old_lines_, 1);
  return {};
}

// Copies the next line of `input` to the new file, part by part, however
// long it is; `site` names a failed read.
Step Run::copy_line(TextInput* input, Site site) {
  std::string_view part;
  bool complete = false;
  while (!complete) {
    if (input->read_line_part(&part, &complete) == ReadStatus::failed) return failed_read(*input, site);
    new_->put_text(part);
  }
  if (!new_->end_line()) return Ending{.kind = Ending::Kind::write_error};
  new_lines_ = wrapping_add(new_lines_, 1);
  return {};
}

Step Run::write_empty_lines(std::int64_t count) {
  if (!new_->put_empty_lines(static_cast<std::uint64_t>(count)))
    return Ending{.kind = Ending::Kind::write_error};
  new_lines_ = wrapping_add(new_lines_, count);
  return {};
}

Step Run::copy_old_line() {
  if (Step s = copy_line(old_, Site::old_line)) return s;
  old_lines_ = wrapping_add(old_lines_, 1);
  return {};
}

// Copies old lines that need no change in one piece, as long as they come
// from the block already read; *none tells that there were none.
Step Run::copy_plain_lines(std::int64_t most, bool* none) {
  std::int64_t count = 0;
  std::string_view lines = old_->take_plain_lines(most, &count);
  *none = count == 0;
  if (!new_->put_bytes(lines)) return Ending{.kind = Ending::Kind::write_error};
  old_lines_ = wrapping_add(old_lines_, count);
  new_lines_ = wrapping_add(new_lines_, count);
  return {};
}

// Copies old lines until `up_to` have been taken.
Step Run::copy_old_lines(std::int32_t up_to) {
  while (old_lines_ < up_to) {
    if (old_->exhausted()) {
      // Past the old file's end every line copied is empty.
      std::int64_t rest = std::int64_t{up_to} - old_lines_;
      if (Step s = write_empty_lines(rest)) return s;
      old_lines_ = up_to;
      break;
    }
    bool none = false;
    if (Step s = copy_plain_lines(std::int64_t{up_to} - old_lines_, &none)) return s;
    if (none)
      if (Step s = copy_old_line()) return s;
  }
  return {};
}

Step Run::apply_command() {
  char mark, letter;
  std::int32_t number, count;
  if (script_->read_char(&mark) == ReadStatus::failed)
    return failed_read(*script_, Site::script_mark);
  if (script_->read_char(&letter) == ReadStatus::failed)
    return failed_read(*script_, Site::script_letter);
  struct {
    std::int32_t* value;
    Site site;
  } numbers[] = {{&number, Site::script_line_number}, {&count, Site::script_count}};
  for (auto [value, site] : numbers) {
    ReadStatus status = script_->read_number(value);
    if (status == ReadStatus::failed) return failed_read(*script_, site);
    if (status == ReadStatus::invalid) return invalid_number(site);
  }
  if (script_->skip_line() == ReadStatus::failed) return failed_read(*script_, Site::script_rest);
  if (mark != '.' || (letter != 'I' && letter != 'D'))
    return stop({.kind = Ending::Kind::format_error});

  // An insert goes after old line N; a delete starts at it.
  if (letter == 'D') number = wrapping_add(number, -1);
  if (Step s = copy_old_lines(number)) return s;

  for (std::int64_t i = 0; i < count; ++i) {
    if (letter == 'I' && script_->exhausted()) {
      // Text lines missing at the script's end are empty.
      return write_empty_lines(count - i);
    } else if (letter == 'I') {
      if (Step s = copy_line(script_, Site::script_text_line)) return s;
    } else if (old_->exhausted()) {
      // Past the old file's end every line taken is empty: count the rest.
      old_lines_ = wrapping_add(old_lines_, count - i);
      break;
    } else if (Step s = skip_old_line()) {
      return s;
    }
  }
  return {};
}

Ending Run::apply() {
  for (;;) {
    bool end = false;
    if (script_->at_end(&end) == ReadStatus::failed)
      return failed_read(*script_, Site::script_at_end);
    if (end) break;
    if (Step s = apply_command()) return *s;
  }
  for (;;) {
    bool end = false;
    if (old_->at_end(&end) == ReadStatus::failed) return failed_read(*old_, Site::old_at_end);
    if (end) break;
    bool none = false;
    if (Step s = copy_plain_lines(INT64_MAX, &none)) return *s;
    if (none)
      if (Step s = copy_old_line()) return *s;
  }
  CloseResult closed = new_->close();
  switch (closed.kind) {
    case CloseResult::Kind::write_error:
      return {.kind = Ending::Kind::write_error};
    case CloseResult::Kind::last_block:
      return {.kind = Ending::Kind::run_time_error, .code = closed.code, .site = Site::new_last_block};
    case CloseResult::Kind::close:
      return {.kind = Ending::Kind::run_time_error, .code = closed.code, .site = Site::new_close};
    case CloseResult::Kind::ok:
      break;
  }
  return {.kind = Ending::Kind::done, .old_lines = old_lines_, .new_lines = new_lines_};
}

}  // namespace

Ending run_kelpa(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && args[0] == "--help") return {.kind = Ending::Kind::help};
  if (args.size() == 1 && args[0] == "--version") return {.kind = Ending::Kind::version};
  if (args.size() != 3) return {.kind = Ending::Kind::usage};
  std::string_view old_name = args[0], new_name = args[1], script_name = args[2];

  // Names are resolved afresh for this run: nothing is kept between runs.
  dos::FileSystem fs;
  // The inputs are let go when the run ends, however it ends (the program
  // exits then anyway; a caller that runs kelpa more than once needs it).
  struct Inputs {
    int handles[2] = {-1, -1};
    ~Inputs() {
      for (int h : handles)
        if (h >= 0) dos::close(h);
    }
  } opened;
  int* inputs = opened.handles;
  inputs[0] = fs.open_read(old_name);
  if (inputs[0] < 0) return {.kind = Ending::Kind::file_not_found, .name = old_name};
  inputs[1] = fs.open_read(script_name);
  if (inputs[1] < 0) return {.kind = Ending::Kind::file_not_found, .name = script_name};
  // The new file is written beside the one it replaces, and never over an input.
  std::vector<dos::FileId> keep;
  for (int h : opened.handles)
    if (auto id = dos::file_id(h)) keep.push_back(*id);
  auto replacement = fs.begin_replace(new_name, keep);
  if (!replacement) return {.kind = Ending::Kind::could_not_create, .name = new_name};

  ReplacementDisk disk(&fs, std::move(*replacement));
  Ending ending = apply_delta(inputs[0], inputs[1], &disk);
  if (ending.kind == Ending::Kind::done) ending.name = new_name;
  return ending;
}

Ending apply_delta(int old_handle, int script_handle, Disk* disk) {
  auto old_file = std::make_unique<TextInput>(old_handle);
  auto script = std::make_unique<TextInput>(script_handle);
  auto new_file = std::make_unique<NewFile>(disk);
  return Run(old_file.get(), script.get(), new_file.get()).apply();
}

}  // namespace kelpa
