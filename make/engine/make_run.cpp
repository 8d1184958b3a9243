#include "make/engine/make_run.h"

#include <string_view>
#include <vector>

#include "dos/files.h"
#include "dos/names.h"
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

MakeRun::MakeRun(const RunSettings& run_settings) : settings(run_settings) {
  script.on_created = [this](const dos::FileId& script_file) { forget_fetched_script(script_file); };
}

int MakeRun::run_makefile(const char* name) {
  int handle = fs.open_read(name);
  if (handle < 0) return -1;
  if (auto identity = dos::file_id(handle)) script.set_makefile_identity(*identity);
  {
    dos::TextReader makefile(handle);
    read_makefile(makefile, graph, macros);
    fetch_ahead();
    walk.run_roots();
  }
  dos::close(handle);
  return 0;
}

void MakeRun::fetch_ahead() {
  if (settings.fetch_threads < 1 || !graph.first_root) return;
  // The nodes the walk can reach, from the roots it will walk.
  std::vector<Node*> reached;
  std::vector<Node*> pending;
  auto reach = [&](Node* node) {
    if (node->fetched.known) return;
    node->fetched.known = true;  // marks it; the answer comes below
    pending.push_back(node);
  };
  if (settings.module_names.empty()) {
    reach(graph.first_root);
  } else {
    for (const std::string& module : settings.module_names)
      if (Node* node = graph.find_node(module); node && (node->flags & NODE_ROOT)) reach(node);
  }
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    reached.push_back(node);
    for (DepLink* link = node->deps; link; link = link->next) reach(link->node);
  }
  std::vector<std::string_view> names;
  names.reserve(reached.size());
  for (Node* node : reached) names.push_back(node->name);
  std::vector<dos::Fetched> answers = fs.find_all(names, settings.fetch_threads);
  for (std::size_t i = 0; i < reached.size(); ++i) reached[i]->fetched = answers[i];
}

void MakeRun::forget_fetched_script(const dos::FileId& script_file) {
  std::string_view script_base = base_name(settings.script_name);
  for (Node* node = graph.node_list; node; node = node->next) {
    const dos::Fetched& fetched = node->fetched;
    if (fetched.known && ((fetched.stamp && fetched.id == script_file) ||
                          text::equal_folded(base_name(node->name), script_base)))
      node->fetched = dos::Fetched{};
  }
}

}  // namespace engine
