#pragma once
// The window's objects as exported on the accessibility bus: the last tree
// handed over, the documents read through it, and what every AT-SPI
// interface answers from. One file per interface answers its calls
// (atspi_accessible.cpp, atspi_component.cpp, ...); everything here runs on
// the bridge thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "accessibility/atspi_model.h"
#include "accessibility/atspi_shared.h"
#include "accessibility/gio_api.h"

namespace orvane::atspi {

inline constexpr const char* kObjectRoot = "/org/a11y/atspi/accessible";
inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";
inline constexpr const char* kCachePath = "/org/a11y/atspi/cache";

inline const GVariantType* type(const char* signature) { return reinterpret_cast<const GVariantType*>(signature); }

// The root (the application) or an object of the tree, in one of its
// appearances (see object_name).
struct Target {
  bool root = false;
  ImGuiID id = kFrameWidgetId;
  std::uint32_t appearance = 0;
};
// The object an object path names; nothing for paths that are not ours.
std::optional<Target> target_of(std::string_view path);

// A Text node's document, kept while its text stays the same. A caret the
// GUI keeps (the agreement's) is the widget's; the others are kept here.
struct Document {
  TextDocument text;
  int caret = 0;
  bool read_to_end = false;
};

class Objects {
 public:
  Objects(const GioApi& api, Shared& shared) : g(api), shared_(shared) {}

  const GioApi& g;
  GDBusConnection* bus = nullptr;          // the accessibility bus, while exported
  std::string unique_name;                 // ours on that bus
  std::string desktop_name, desktop_path;  // the registry's desktop, once embedded
  int application_id = 0;                  // the registry's number for the application
  TreeIndex index;

  // A new tree: the documents follow it and the reader is told what changed.
  void update(TreeIndex next);
  // Back to an empty window, once withdrawn from the bus.
  void clear();

  // Whether the object is shown now; one that went (or a widget's earlier
  // appearance) is defunct.
  bool exists(const Target& target) const {
    return target.root || (index.widget(target.id) != nullptr && target.appearance == appearance(target.id));
  }
  // The widget's current appearance: how many times it came back after it
  // was gone.
  std::uint32_t appearance(ImGuiID id) const;
  // The object path of a widget as shown now.
  std::string path(ImGuiID id) const;
  // The names of the AT-SPI interfaces an object has.
  std::vector<const char*> interfaces_of(const Target& target) const;

  GVariant* reference(ImGuiID id) const;
  GVariant* root_reference() const;
  GVariant* parent_reference(const Target& target) const;

  Document* document(ImGuiID id);
  // Reading (or the caret) reached the document's end: it counts as
  // scrolled to its end, once per text.
  void reached(ImGuiID id, Document& doc, int end);

  // Sends an event on the accessibility bus (atspi_events.cpp).
  void emit(const Event& event);
  // Hands what the reader asked for to the GUI.
  void request(AccessibleRequest::Kind kind, ImGuiID id, int offset = 0) { post_request(shared_, kind, id, offset); }

 private:
  void refresh_documents();
  Shared& shared_;
  std::unordered_map<ImGuiID, Document> documents_;
  std::unordered_map<ImGuiID, std::uint32_t> appearances_;  // of the widgets that ever went
};

// One AT-SPI interface: its description for introspection and its answers.
// Both answers are null for a member the interface does not have.
struct Interface {
  const char* name;
  const char* xml;  // the <interface> element
  GVariant* (*property)(Objects& objects, const Target& target, std::string_view name);
  GVariant* (*method)(Objects& objects, const Target& target, std::string_view method, GVariant* in);
};

extern const Interface kAccessible;
extern const Interface kApplication;
extern const Interface kComponent;
extern const Interface kAction;
extern const Interface kText;
extern const Interface kCache;

// The state of an object that is gone: defunct, and nothing else.
GVariant* defunct_state(const GioApi& g);

// Every interface, in the order introspection lists them.
std::span<const Interface* const> interfaces();
// The interface of a name; null for one not exported.
const Interface* interface_named(std::string_view name);

}  // namespace orvane::atspi
