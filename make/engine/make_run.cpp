#include "make/engine/make_run.h"

#include <optional>
#include <string_view>
#include <vector>

#include "dos/files.h"
#include "dos/names.h"
#include "dos/stamp_fetcher.h"
#include "dos/text_reader.h"
#include "make/engine/makefile_reader.h"
#include "text/ascii.h"

namespace engine {
namespace {

// The last component of a DOS name.
std::string_view base_name(std::string_view name) {
  std::size_t at = name.size();
  while (at > 0 && !dos::is_separator(name[at - 1])) --at;
  return name.substr(at);
}

}  // namespace

MakeRun::MakeRun(const RunSettings& run_settings, dos::Messages& run_messages)
    : settings(run_settings), messages(run_messages) {
  script.on_created = [this](const std::string& path) { forget_fetched_script(path); };
}

MakeRun::Outcome MakeRun::run_makefile(const char* name) { return run_makefile(name, [this] { walk.run_roots(); }); }

MakeRun::Outcome MakeRun::run_makefile(const char* name, const std::function<void()>& run_roots) {
  int handle = fs_->open_read(name);
  if (handle < 0) return Outcome::not_opened;
  if (auto identity = dos::file_id(handle)) script.set_makefile_identity(*identity);
  // A makefile holds a name for every fifty bytes or so.
  if (std::int64_t size = dos::file_size(handle); size > 0) graph.reserve(static_cast<std::size_t>(size / 48));
  {
    dos::TextReader makefile(handle);
    if (makefile.take_byte_order_mark() == dos::ByteOrderMark::utf16) {
      dos::close(handle);
      return Outcome::utf16;
    }
    // The time stamps are fetched while the makefile is read, each name as
    // soon as the makefile names it; the walk finds them ready.
    std::optional<dos::StampFetcher> fetcher;
    if (settings.fetch_threads > 0 && fs_->fetches_ahead()) {
      fetcher.emplace(std::move(fs_));
      graph.on_new_node = [&fetcher](Node* node) { fetcher->add(node->spelling, &node->fetched); };
    }
    read_makefile(makefile, graph, macros, messages);
    graph.on_new_node = nullptr;
    if (fetcher) fs_ = fetcher->finish(settings.fetch_threads);
    run_roots();
  }
  dos::close(handle);
  return Outcome::read;
}

void MakeRun::forget_fetched_script(const std::string& path) {
  std::string_view typed = base_name(settings.script_name), on_disk = base_name(path);
  for (Node* node = graph.node_list; node; node = node->next) {
    std::string_view base = base_name(node->spelling);
    if (node->fetched.known && (text::equal_folded(base, typed) || text::equal_folded(base, on_disk)))
      node->fetched = dos::Fetched{};
  }
}

}  // namespace engine
