// The screen reader's view of a frame, without a bus: roles, states, object
// names, extents at every scale, the agreement by characters, and the events
// that tell what changed.
#include "accessibility/atspi_model.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/gio_api.h"

namespace orvane::atspi {
namespace {

using namespace widget_state;

// Builds one widget with the given parent and logical rectangle; states default to showing only,
// and clickable is set from the role alone, true just for push buttons and list items.
WidgetDescription widget(ImGuiID id, ImGuiID parent, Role role, std::string name, ImVec2 min, ImVec2 max,
                         std::uint32_t states = kShowing) {
  WidgetDescription w;
  w.id = id;
  w.parent = parent;
  w.role = role;
  w.name = std::move(name);
  w.min = min;
  w.max = max;
  w.states = states;
  w.clickable = role == Role::PushButton || role == Role::ListItem;
  return w;
}

// A gate: the frame, the dialog, the agreement and its two buttons.
AccessibleTree gate(std::string accept = "J'accepte", std::uint32_t accept_states = kShowing | kFocusable,
                    ImGuiID focused = 0, bool active = true) {
  // The frame holds dialog 10, and the dialog holds the agreement document 11 and the buttons 12
  // and 13, so the tree is three levels deep under the frame.
  AccessibleTree tree;
  tree.widgets = {
      widget(kFrameWidgetId, 0, Role::Frame, "Orvane Studio Launcher", {0, 0}, {1280, 720}),
      widget(10, kFrameWidgetId, Role::Dialog, "Contrat", {280, 70}, {1000, 650}),
      widget(11, 10, Role::Document, "Contrat", {304, 147}, {976, 559}, kShowing | kFocusable | kEnabled),
      widget(12, 10, Role::PushButton, "Je refuse et quitte", {304, 582}, {632, 626}, kShowing | kFocusable | kEnabled),
      widget(13, 10, Role::PushButton, std::move(accept), {648, 582}, {976, 626}, accept_states)};
  tree.focused = focused;
  tree.locale = "fr_FR.UTF-8";
  // The window sits at screen point (321, 200), is 1280 by 720, and has scale 1; the last field
  // says whether the window has the focus, which decides the frame's active state and the
  // Activate/Deactivate events below.
  tree.placement = {321, 200, 1280, 720, 1.0f, active};
  return tree;
}

// State numbers are packed 32 to a word: state 35, for example, is bit 3 of word 1.
bool has_state(const StateWords& words, std::uint32_t state) { return (words[state / 32] >> (state % 32)) & 1u; }

// libatspi's own name for a role number, as a screen reader hears it;
// nothing without libatspi.
std::optional<std::string> libatspi_role_name(std::uint32_t number) {
  // Both the library handle and the symbol are looked up once, on the first call, and kept for the
  // rest of the run; without the library every role check against libatspi is skipped, not failed.
  static void* library = dlopen("libatspi.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  using RoleName = char* (*)(int);
  static const auto role_get_name = reinterpret_cast<RoleName>(dlsym(library, "atspi_role_get_name"));
  const GioApi* g = load_gio();
  if (!role_get_name || !g) return std::nullopt;
  // The returned name is owned by the caller, so it is copied into a std::string before being
  // released with GLib's g_free, which accepts null.
  char* name = role_get_name(static_cast<int>(number));
  std::string copy = name ? name : "";
  g->g_free(name);
  return copy;
}

TEST(AtspiModel, RolesAndStatesAsScreenReadersKnowThem) {
  // The role named as a reader says it; its number must be the one
  // libatspi gives that name.
  struct Case {
    Role role;
    std::uint32_t states;
    std::string_view role_name;
    std::vector<std::uint32_t> present, absent;
  };
  const Case cases[] = {
      {Role::PushButton,
       kShowing | kFocusable | kEnabled,
       "push button",
       {kStateShowing, kStateVisible, kStateFocusable, kStateEnabled, kStateSensitive},
       {kStateFocused}},
      // The accept button before the agreement was read: focusable, yet insensitive.
      {Role::PushButton, kShowing | kFocusable, "push button", {kStateFocusable}, {kStateEnabled, kStateSensitive}},
      {Role::ListItem,
       kShowing | kFocusable | kEnabled | kSelectable | kSelected | kFocused,
       "list item",
       {kStateSelectable, kStateSelected, kStateFocused},
       {}},
      {Role::Document, kShowing | kFocusable | kEnabled, "text", {kStateMultiLine, kStateReadOnly}, {}},
      {Role::MenuItem, kShowing | kCheckable | kChecked, "radio menu item", {kStateCheckable, kStateChecked}, {}},
      {Role::MenuItem, kShowing, "menu item", {}, {kStateChecked}},
      {Role::PushButton, kShowing | kExpandable | kExpanded, "push button", {kStateExpandable, kStateExpanded}, {}},
      {Role::StatusLine, kShowing, "notification", {}, {}},
      {Role::Notification, kShowing, "notification", {}, {}},
      {Role::Image, 0, "image", {}, {kStateShowing, kStateVisible}},
      {Role::Dialog, kShowing | kModal, "dialog", {kStateModal}, {}},
      {Role::Heading, kShowing, "heading", {}, {}},
      {Role::Paragraph, kShowing, "paragraph", {}, {}},
      {Role::List, kShowing, "list", {}, {}},
      {Role::ScrollPane, kShowing, "scroll pane", {}, {}},
      {Role::Label, kShowing, "label", {}, {}},
      {Role::Frame, kShowing, "frame", {}, {}},
      {Role::Panel, kShowing, "panel", {}, {}},
      {Role::Menu, kShowing, "menu", {}, {}},
      {Role::ToolTip, kShowing, "tool tip", {}, {}},
  };
  // A single probe with the application role decides whether every later role number is also
  // checked against libatspi's own name for it.
  const bool have_libatspi = libatspi_role_name(kApplicationRole.number).has_value();
  if (have_libatspi) {
    EXPECT_EQ(libatspi_role_name(kApplicationRole.number), kApplicationRole.name);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role_name));
    // Each case is a one-pixel widget under the frame, so only the role and the states differ
    // between cases.
    const WidgetDescription w = widget(5, kFrameWidgetId, c.role, "x", {0, 0}, {1, 1}, c.states);
    EXPECT_EQ(role_of(w).name, c.role_name);
    if (have_libatspi) {
      EXPECT_EQ(libatspi_role_name(role_of(w).number), c.role_name);
    }
    // The second argument is whether the window has the focus; passing true here lets the loop
    // check which roles may be active.
    const StateWords words = state_words(w, true);
    for (std::uint32_t s : c.present) EXPECT_TRUE(has_state(words, s)) << s;
    for (std::uint32_t s : c.absent) EXPECT_FALSE(has_state(words, s)) << s;
    // Only the window, and a modal dialog in it (the window a reader is
    // in, as a GTK dialog is), are active.
    const bool active_window = c.role == Role::Frame || (c.role == Role::Dialog && (c.states & kModal));
    EXPECT_EQ(has_state(words, kStateActive), active_window);
  }
  const WidgetDescription dialog = widget(7, kFrameWidgetId, Role::Dialog, "d", {0, 0}, {1, 1}, kShowing | kModal);
  // A modal dialog loses its active state too when the window is not focused, the same as the
  // frame.
  EXPECT_FALSE(has_state(state_words(dialog, false), kStateActive));
  // The frame is active only while the window has the focus: without it
  // Orca stays silent.
  const WidgetDescription frame = widget(kFrameWidgetId, 0, Role::Frame, "w", {0, 0}, {1, 1});
  EXPECT_TRUE(has_state(state_words(frame, true), kStateActive));
  EXPECT_FALSE(has_state(state_words(frame, false), kStateActive));
  EXPECT_TRUE(has_state(state_words(frame, false), kStateShowing));
}

TEST(AtspiModel, ObjectNamesRoundTripAndRejectOthers) {
  EXPECT_EQ(object_name(kFrameWidgetId), "frame");
  // Any id other than the frame's is written as "n" followed by its decimal value.
  EXPECT_EQ(object_name(3735928559u), "n3735928559");
  // A nonzero appearance count is added after an underscore; appearance 0 is written without any
  // suffix.
  EXPECT_EQ(object_name(42u, 3), "n42_3");  // the widget's third return
  for (ImGuiID id : {kFrameWidgetId, 2u, 77u, 4294967295u})
    for (std::uint32_t appearance : {0u, 1u, 4294967295u}) {
      // The frame is always named "frame", whatever appearance is passed, so parsing it back must
      // give appearance 0.
      const std::uint32_t kept = id == kFrameWidgetId ? 0 : appearance;  // the frame never goes
      EXPECT_EQ(parse_object_name(object_name(id, appearance)), (ObjectName{id, kept}));
    }
  // Rejected forms include empty or leading-zero numbers, values above 32 bits, an explicit "_0"
  // suffix, id 0, uppercase, extra suffixes, a suffix on "frame", and "n" with the frame's own id,
  // which only has the name "frame".
  for (const char* bad : {"", "n", "n0", "n01", "n-1", "n12x", "n4294967296", "root", "N12", "n1", "n42_", "n42_0",
                          "n42_01", "n_1", "n42_1_2", "n42_4294967296", "frame_1"})
    EXPECT_EQ(parse_object_name(bad), std::nullopt) << bad;
}

TEST(AtspiModel, ParentsChildrenAndExtentsAtEveryScale) {
  for (float scale : {1.0f, 1.25f, 2.0f}) {
    SCOPED_TRACE(scale);
    AccessibleTree tree = gate();
    tree.placement.scale = scale;
    // Width and height are physical pixels, while widget rectangles stay logical; the extents
    // below multiply the logical rectangles by the scale.
    tree.placement.width = static_cast<int>(1280 * scale);
    tree.placement.height = static_cast<int>(720 * scale);
    const TreeIndex index(tree);
    EXPECT_EQ(index.children(kFrameWidgetId), std::vector<ImGuiID>{10});
    EXPECT_EQ(index.children(10), (std::vector<ImGuiID>{11, 12, 13}));
    EXPECT_EQ(index.parent(13), 10u);
    EXPECT_EQ(index.parent(kFrameWidgetId), 0u);
    EXPECT_EQ(index.index_in_parent(13), 2);
    // Rounds to the nearest pixel: at 1.25, 648 gives 810 and 582 gives 727.5, which rounds to
    // 728.
    const auto s = [scale](float v) { return static_cast<int>(std::lround(v * scale)); };
    // Screen: the window's place plus the logical rectangle times the scale.
    EXPECT_EQ(index.extents(13, 0), (std::array<int, 4>{321 + s(648), 200 + s(582), s(976) - s(648), s(626) - s(582)}));
    EXPECT_EQ(index.extents(13, 1), (std::array<int, 4>{s(648), s(582), s(976) - s(648), s(626) - s(582)}));
    EXPECT_EQ(index.extents(13, 2),
              (std::array<int, 4>{s(648) - s(280), s(582) - s(70), s(976) - s(648), s(626) - s(582)}));
    // The frame's screen extents are exactly the window's place and its scaled size.
    EXPECT_EQ(index.extents(kFrameWidgetId, 0), (std::array<int, 4>{321, 200, s(1280), s(720)}));
    // Hit testing in screen coordinates finds the deepest widget.
    EXPECT_EQ(index.widget_at(321 + s(700), 200 + s(600), 0), 13u);
    EXPECT_EQ(index.widget_at(321 + s(10), 200 + s(10), 0), kFrameWidgetId);
    // The point (100, 100) lies left of and above the window at (321, 200), so nothing is hit.
    EXPECT_EQ(index.widget_at(100, 100, 0), std::nullopt);
  }
}

TEST(AtspiModel, AWindowNotShownHasNoGeometry) {
  // Minimised: the frame has no size and is not showing; its widgets keep
  // their last rectangles, which would put them at made-up places.
  AccessibleTree tree = gate();
  // Making the frame's rectangle empty and clearing showing everywhere is how a minimised window
  // is described.
  tree.widgets[0].max = tree.widgets[0].min;
  for (WidgetDescription& w : tree.widgets) w.states &= ~kShowing;
  const TreeIndex index(tree);
  for (ImGuiID id : {kFrameWidgetId, 10u, 13u})
    for (std::uint32_t coords : {0u, 1u, 2u}) EXPECT_EQ(index.extents(id, coords), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(index.widget_at(321 + 700, 200 + 600, 0), std::nullopt);
  EXPECT_FALSE(has_state(state_words(*index.widget(13), true), kStateShowing));
  EXPECT_FALSE(has_state(state_words(*index.widget(13), true), kStateVisible));
}

TEST(AtspiModel, AWidgetWhoseParentIsUndescribedHangsFromTheFrameAndDuplicatesAreDropped) {
  AccessibleTree tree = gate();
  // Parent 999 is not in the tree, so the label is attached to the frame and listed after the
  // dialog, in the order the widgets came.
  tree.widgets.push_back(widget(20, 999, Role::Label, "orphan", {0, 0}, {1, 1}));
  // A second widget with id 12 is dropped: the first description keeps its name, and the dialog
  // still has three children.
  tree.widgets.push_back(widget(12, 10, Role::Label, "twice", {0, 0}, {1, 1}));
  const TreeIndex index(tree);
  EXPECT_EQ(index.children(kFrameWidgetId), (std::vector<ImGuiID>{10, 20}));
  EXPECT_EQ(index.widget(12)->name, "Je refuse et quitte");
  EXPECT_EQ(index.children(10).size(), 3u);
}

TEST(AtspiModel, TheAgreementByCharactersAndPieces) {
  // Accented letters count once; "é" is two bytes.
  const TextDocument doc("Écran un. Deux trois!\nLigne é\n");
  // "Écran un. Deux trois!\n" is 22 characters and "Ligne é\n" is 8, which gives 30, even though
  // each "é" or "É" takes two bytes.
  EXPECT_EQ(doc.character_count(), 30);
  EXPECT_EQ(doc.slice(0, 5), "Écran");
  // An end of -1 reads to the end of the text, an end past the text is clamped to it, and an end
  // before the start gives an empty string.
  EXPECT_EQ(doc.slice(22, -1), "Ligne é\n");
  EXPECT_EQ(doc.slice(28, 99), "é\n");
  EXPECT_EQ(doc.slice(5, 2), "");
  struct Case {
    int offset;
    // Going by the case comments, 0 is a character, 1 a word, 2 a sentence, 3 a line and 4 a
    // paragraph.
    std::uint32_t granularity;
    int start, end;
  };
  const Case cases[] = {
      {0, 0, 0, 1},                    // a character
      {2, 1, 0, 6},                    // the word with its space
      {5, 1, 0, 6},                    // on the space: the word before it
      {10, 1, 10, 15}, {3, 2, 0, 10},  // the first sentence and the space after it
      {12, 2, 10, 22},                 // the second ends at the line's end
      {12, 3, 0, 22},                  // the line with its break
      {25, 4, 22, 30},                 // the last paragraph reaches the end
      {99, 3, 22, 30},                 // past the end: the last piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(doc.segment_at(c.offset, c.granularity), (TextDocument::Range{c.start, c.end}));
  }
  // An empty document gives the empty range {0, 0} rather than failing.
  EXPECT_EQ(TextDocument("").segment_at(0, 3), (TextDocument::Range{0, 0}));
  // Boundary-type numbers are mapped onto the granularities used by segment_at: 0 to 0, 2 to 1, 3
  // to 2 and 6 to 3.
  EXPECT_EQ(granularity_of_boundary(0), 0u);
  EXPECT_EQ(granularity_of_boundary(2), 1u);
  EXPECT_EQ(granularity_of_boundary(3), 2u);
  EXPECT_EQ(granularity_of_boundary(6), 3u);
}

TEST(AtspiModel, PaintedLinesCharactersAndPointsAtEveryScale) {
  // "Un deux trois\nquatre" painted at 10 px per character from (100, 50),
  // wrapped after "deux ": three painted lines of 20 px.
  WidgetDescription text = widget(20, kFrameWidgetId, Role::Paragraph, "Un deux trois\nquatre", {100, 50}, {260, 110});
  TextLayout& layout = text.layout;
  layout.top = 50;
  layout.line_height = 20;
  // The painted lines are "Un deux " (0 to 7), "trois\n" (8 to 13) and "quatre" (14 to 19), 20
  // characters in all, which is why the last line ends at 20.
  layout.line_starts = {0, 8, 14};
  for (int line = 0; line < 3; ++line) {
    const int first = layout.line_starts[static_cast<std::size_t>(line)];
    const int end = line < 2 ? layout.line_starts[static_cast<std::size_t>(line) + 1] : 20;
    for (int i = first; i < end; ++i) {
      // Each painted line starts again at x = 100 and steps 10 px per character.
      layout.left.push_back(100.0f + 10.0f * static_cast<float>(i - first));
      // The blank swallowed by the wrap and the line break have no width.
      layout.advance.push_back(i == 7 || i == 13 ? 0.0f : 10.0f);
    }
  }
  EXPECT_TRUE(has_text(text));
  EXPECT_FALSE(has_text(widget(21, kFrameWidgetId, Role::PushButton, "OK", {0, 0}, {1, 1})));

  // Lines are the painted ones; paragraphs are the text's.
  const TextDocument doc(text.name, layout.line_starts);
  EXPECT_EQ(doc.segment_at(3, 3), (TextDocument::Range{0, 8}));
  EXPECT_EQ(doc.segment_at(9, 3), (TextDocument::Range{8, 14}));
  EXPECT_EQ(doc.segment_at(19, 3), (TextDocument::Range{14, 20}));
  EXPECT_EQ(doc.segment_at(9, 4), (TextDocument::Range{0, 14}));

  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    AccessibleTree tree = gate();
    tree.widgets.push_back(text);
    tree.placement.scale = scale;
    const TreeIndex index(std::move(tree));
    // The scale is a whole number here, so integer multiples give the exact expected pixels.
    const int s = static_cast<int>(scale);
    // "t" of "trois", first on the second line, in the window and on the screen.
    EXPECT_EQ(index.character_extents(20, 8, 1), (std::array<int, 4>{100 * s, 70 * s, 10 * s, 20 * s}));
    EXPECT_EQ(index.character_extents(20, 8, 0), (std::array<int, 4>{321 + 100 * s, 200 + 70 * s, 10 * s, 20 * s}));
    // "deux trois" spans two lines.
    EXPECT_EQ(index.range_extents(20, 3, 13, 1), (std::array<int, 4>{100 * s, 50 * s, 70 * s, 40 * s}));
    // An offset past the text gives all zeros.
    EXPECT_EQ(index.character_extents(20, 99, 1), (std::array<int, 4>{0, 0, 0, 0}));
    // And back: the character under a point.
    EXPECT_EQ(index.offset_at_point(20, 105 * s, 75 * s, 1), 8);
    EXPECT_EQ(index.offset_at_point(20, 321 + 125 * s, 200 + 95 * s, 0), 16);
    // A point right of the painted characters is clamped to that line's last offset, 13.
    EXPECT_EQ(index.offset_at_point(20, 250 * s, 75 * s, 1), 13);   // right of the line: its last
    // y = 120 is below the last line, which ends at 110, so no character is found.
    EXPECT_EQ(index.offset_at_point(20, 105 * s, 120 * s, 1), -1);  // under the last line
  }
}

// Each event becomes "id member detail detail1", followed by quoted text or "n" and an object id
// when it carries one; an empty detail leaves two spaces, as in "12 Focus  0".
std::vector<std::string> summary(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events)
    out.push_back(std::to_string(e.id) + " " + e.member + " " + e.detail + " " + std::to_string(e.detail1) +
                  (e.value == Event::Value::Text ? " '" + e.text + "'" : "") +
                  (e.value == Event::Value::Object ? " n" + std::to_string(e.object) : ""));
  return out;
}

AccessibleTree caret_at(int offset) {
  // The agreement document, widget 11, is focused and its caret is placed at the given offset.
  AccessibleTree tree = gate("J'accepte", kShowing | kFocusable, 11);
  tree.widgets[2].caret = offset;
  return tree;
}

TEST(AtspiModel, EventsTellWhatChanged) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    AccessibleTree before, after;
    V events;
  };
  AccessibleTree english = gate("I accept");
  english.widgets[3].name = "I decline and quit";
  AccessibleTree main_view = gate();
  // Only the frame is kept, so the dialog's widgets disappear from the next tree.
  main_view.widgets.resize(1);
  main_view.widgets.push_back(widget(30, kFrameWidgetId, Role::List, "Jeux", {0, 64}, {260, 720}));
  main_view.widgets.push_back(
      widget(31, 30, Role::ListItem, "Quillmarch", {0, 64}, {260, 120}, kShowing | kFocusable | kEnabled | kSelected));
  main_view.focused = 31;
  AccessibleTree with_status = main_view;
  with_status.widgets.push_back(
      widget(32, kFrameWidgetId, Role::StatusLine, "Connexion (pas encore implémenté)", {0, 0}, {1, 1}));
  AccessibleTree status_changed = with_status;
  // Only the status line's name changes; the case below expects it to be shown again so that it is
  // spoken.
  status_changed.widgets.back().name = "Quillmarch (pas encore implémenté)";
  const Case cases[] = {
      {"the first tree of an active window announces the window",
       TreeIndex().tree(),
       gate(),
       {"1 ChildrenChanged add 0 n10", "1 PropertyChange accessible-name 0 'Orvane Studio Launcher'",
        "1 StateChanged showing 1", "1 StateChanged visible 1", "10 ChildrenChanged add 0 n11",
        "10 ChildrenChanged add 1 n12", "10 ChildrenChanged add 2 n13", "1 Activate  0 'Orvane Studio Launcher'",
        "1 StateChanged active 1"}},
      {"the same tree again says nothing", gate(), gate(), {}},
      {"focus moves: off the old, onto the new, last",
       gate("J'accepte", kShowing | kFocusable, 11),
       gate("J'accepte", kShowing | kFocusable, 12),
       {"11 StateChanged focused 0", "12 StateChanged focused 1", "12 Focus  0"}},
      {"the agreement read: accept turns sensitive",
       gate(),
       gate("J'accepte", kShowing | kFocusable | kEnabled),
       {"13 StateChanged enabled 1", "13 StateChanged sensitive 1"}},
      {"the language changes every name",
       gate(),
       english,
       {"12 PropertyChange accessible-name 0 'I decline and quit'", "13 PropertyChange accessible-name 0 'I accept'"}},
      {"the window loses the focus",
       gate("J'accepte", kShowing | kFocusable, 12),
       gate("J'accepte", kShowing | kFocusable, 12, false),
       {"1 Deactivate  0 'Orvane Studio Launcher'", "1 StateChanged active 0"}},
      {"it gets it back: the focus is told again",
       gate("J'accepte", kShowing | kFocusable, 12, false),
       gate("J'accepte", kShowing | kFocusable, 12, true),
       {"1 Activate  0 'Orvane Studio Launcher'", "1 StateChanged active 1", "12 StateChanged focused 1",
        "12 Focus  0"}},
      {"another screen: the old objects are defunct, the old children go, the new come, the focus lands",
       gate("J'accepte", kShowing, 12),
       main_view,
       {"10 StateChanged defunct 1", "11 StateChanged defunct 1", "12 StateChanged defunct 1",
        "13 StateChanged defunct 1", "1 ChildrenChanged remove 0 n10", "1 ChildrenChanged add 0 n30",
        "30 ChildrenChanged add 0 n31", "31 StateChanged focused 1", "31 Focus  0"}},
      {"a status line appears: shown, so it is spoken",
       main_view,
       with_status,
       {"1 ChildrenChanged add 1 n32", "32 StateChanged showing 1"}},
      {"the agreement's caret moves: its new offset is told", caret_at(0), caret_at(84), {"11 TextCaretMoved  84"}},
      {"its text changes: shown again",
       with_status,
       status_changed,
       {"32 PropertyChange accessible-name 0 'Quillmarch (pas encore implémenté)'", "32 StateChanged showing 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The events come from comparing the two indexes, and the expected list is checked in order,
    // so the order of the events matters as well as their content.
    EXPECT_EQ(summary(tree_events(TreeIndex(c.before), TreeIndex(c.after))), c.events);
  }
}

}  // namespace
}  // namespace orvane::atspi
