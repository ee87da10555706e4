/*
 * Keeps the exported objects in step with each new tree and answers what the per-interface
 * handlers need: which object a path names, which interfaces it has, and references to it and its
 * parent. update works out events and departed widgets against the old index, swaps in the new
 * one, rebuilds the per-widget documents, emits the events, and then retires departed widgets.
 * Retiring a widget announces its removal and bumps its appearance count, so it gets a fresh path
 * if it returns.
 */
#include "accessibility/atspi_objects.h"

#include <array>
#include <utility>

namespace orvane::atspi {

std::optional<Target> target_of(std::string_view path) {
  const std::string_view prefix = kObjectRoot;
  // The path must be the root, a slash and at least one more character; the root plus "/" alone
  // fails the size check.
  if (!path.starts_with(prefix) || path.size() <= prefix.size() + 1 || path[prefix.size()] != '/') return std::nullopt;
  const std::string_view name = path.substr(prefix.size() + 1);
  if (name == "root") return Target{true, kFrameWidgetId, 0};
  if (const auto parsed = parse_object_name(name)) return Target{false, parsed->id, parsed->appearance};
  return std::nullopt;
}

void Objects::update(TreeIndex next) {
  // Both diffs need the old index, so they run before next replaces it.
  const std::vector<Event> events = tree_events(index, next);
  const std::vector<ImGuiID> gone = gone_objects(index, next);
  index = std::move(next);
  // Documents are rebuilt before emitting, so they already match the new index when events go out.
  refresh_documents();
  for (const Event& event : events) emit(event);
  // Once readers were told, the objects that went leave their caches (as a
  // toolkit's destroyed widgets do), and a widget that comes back is a new
  // object under a path of its own.
  for (ImGuiID id : gone) {
    g.g_dbus_connection_emit_signal(bus, nullptr, kCachePath, kCache.name, "RemoveAccessible",
                                    g.g_variant_new("((so))", unique_name.c_str(), path(id).c_str()), nullptr);
    // The bump comes after RemoveAccessible, so the removal names the old path; a widget gone
    // twice is then at appearance 2.
    ++appearances_[id];
  }
}

void Objects::clear() {
  desktop_name.clear();
  index = TreeIndex();
  documents_.clear();
  appearances_.clear();
}

std::uint32_t Objects::appearance(ImGuiID id) const {
  const auto found = appearances_.find(id);
  return found == appearances_.end() ? 0 : found->second;
}

std::string Objects::path(ImGuiID id) const { return std::string(kObjectRoot) + "/" + object_name(id, appearance(id)); }

std::vector<const char*> Objects::interfaces_of(const Target& target) const {
  if (target.root) return {kAccessible.name, kApplication.name};
  std::vector<const char*> names{kAccessible.name, kComponent.name};
  if (const WidgetDescription* w = index.widget(target.id)) {
    if (w->clickable) names.push_back(kAction.name);
    if (has_text(*w)) names.push_back(kText.name);
  }
  return names;
}

GVariant* Objects::reference(ImGuiID id) const {
  return g.g_variant_new("(so)", unique_name.c_str(), path(id).c_str());
}

GVariant* Objects::root_reference() const { return g.g_variant_new("(so)", unique_name.c_str(), kRootPath); }

GVariant* Objects::parent_reference(const Target& target) const {
  // The frame widget's parent is the application root; any other widget's parent comes from the
  // index.
  if (!target.root) return target.id == kFrameWidgetId ? root_reference() : reference(index.parent(target.id));
  // Until the registry answers Embed, the root's parent is an empty name with the null path.
  if (desktop_name.empty()) return g.g_variant_new("(so)", "", kNullPath);
  return g.g_variant_new("(so)", desktop_name.c_str(), desktop_path.c_str());
}

void Objects::refresh_documents() {
  std::unordered_map<ImGuiID, Document> kept;
  for (const WidgetDescription& w : index.tree().widgets) {
    // Only the entry the index resolves for an id gets a document, so a repeated id is skipped.
    if (!has_text(w) || index.widget(w.id) != &w) continue;
    const std::string& text = text_of(w);
    auto old = documents_.find(w.id);
    if (old != documents_.end() && old->second.text.text() == text &&
        old->second.text.line_starts() == w.layout.line_starts) {
      kept.emplace(w.id, std::move(old->second));
    } else {
      // The painted lines change with the text (the other language).
      Document doc{TextDocument(text, w.layout.line_starts), 0, false};
      // Same text but new line breaks: the read state survives while the caret restarts at 0.
      if (old != documents_.end() && old->second.text.text() == text) doc.read_to_end = old->second.read_to_end;
      kept.emplace(w.id, std::move(doc));
    }
  }
  documents_ = std::move(kept);
}

Document* Objects::document(ImGuiID id) {
  const auto found = documents_.find(id);
  return found == documents_.end() ? nullptr : &found->second;
}

void Objects::reached(ImGuiID id, Document& doc, int end) {
  // With 120 characters, end 119 returns early and end 120 goes on; empty text or an earlier
  // record also returns.
  if (doc.read_to_end || doc.text.character_count() == 0 || end < doc.text.character_count()) return;
  const WidgetDescription* w = index.widget(id);
  if (!w || w->role != Role::Document) return;  // only the agreement waits to be read
  doc.read_to_end = true;
  request(AccessibleRequest::Kind::ReadToEnd, id);
}

std::span<const Interface* const> interfaces() {
  // This order is the order of the introspection XML.
  static const std::array<const Interface*, 6> kAll{&kAccessible, &kApplication, &kComponent,
                                                    &kAction,     &kText,        &kCache};
  return kAll;
}

const Interface* interface_named(std::string_view name) {
  for (const Interface* candidate : interfaces())
    if (name == candidate->name) return candidate;
  return nullptr;
}

}  // namespace orvane::atspi
