#pragma once
// One description of each frame: every widget a screen draws says, at the
// one call that draws its hit area, what it is (role), what it shows (name),
// where it is and in which state. The same call draws the keyboard focus
// ring and takes the clicks that come from elsewhere than the pointer (the
// keyboard, a game controller, an assistive technology), so a widget cannot
// be added for one of these readers and forgotten by another.
//
// Readers of the description:
// - the keyboard and controller focus (always: only the focusable widgets'
//   ids and rectangles are kept, in buffers reused from frame to frame);
// - an assistive-technology bridge, once it says a reader is attached
//   (set_reader_attached): then every widget is recorded with its name, and
//   the last completed frame is kept for the bridge to answer from;
// - the headless UI tests, which attach as a reader too.
//
// All of it runs on the main (GUI) thread; nothing here takes a lock.
//
// ---- For the accessibility bridge ------------------------------------------
// Reading: `describer().last_frame()` is the last completed frame. widgets()
// lists every described widget in drawing order, parents before their
// children; widgets()[0] is the window's frame (id kFrameWidgetId, parent 0).
// Ids are the widgets' ImGui ids: stable from frame to frame for as long as
// the widget is drawn, and the same in both languages. A rectangle is in
// logical pixels from the window's client-area origin (the bridge multiplies
// by the window's scale and adds the window's position for screen
// coordinates). `focused` is the focused widget's id (0: none).
// Changes: after each frame the bridge's link (accessibility/reader_link.h)
// reads last_frame() and hands it on only when its `fingerprint` differs
// from the one handed on before: `fingerprint` differs whenever anything a
// reader sees differs. Between two frames, focus changed when their
// `focused` differ, a name or state changed when the same id's record
// differs, children changed when the id lists differ.
// Acting: post_click(id) acts exactly as a pointer click on that widget in
// the next frame (ignored when it is disabled or no longer drawn);
// post_focus(id) moves the focus there; post_scroll(id, ...) scrolls a
// scroll pane (ScrollTo::End on the agreement counts as reading it to its
// end). After posting, the bridge makes the loop run a frame (its share of
// the loop's wait reports work); the frame that takes a posted request asks
// for another frame at once itself, so what the click changed is drawn.
// Language: `locale` is the POSIX locale of the language shown
// ("fr_FR.UTF-8" or "en_US.UTF-8"); names are always in that language.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// What a widget is. The bridge maps these to its own roles.
enum class Role : std::uint8_t {
  Frame,       // the window
  Dialog,      // the licence gate, the close question
  Panel,       // a region: top bar, game list column, game page, requirements card
  ScrollPane,  // a scroll area that scrolls (focusable)
  PushButton,
  Label,         // one line or short block of text
  Heading,       // a title (the game's, a dialog's)
  Paragraph,     // a paragraph of running text (the game's description)
  Document,      // the licence agreement: a read-only text to read to its end; `text` holds it
  List,          // the game list
  ListItem,      // a game tile (selectable)
  Image,         // a picture with a name (logo, platform badges)
  Notification,  // the update banner
  StatusLine,    // the status line, spoken when it changes (not "Status": Xlib defines that word)
  Menu,          // the language pop-up
  MenuItem,      // one language in it (checked: the current language)
  ToolTip,       // the flag button's tooltip
};

// State bits of a widget.
namespace widget_state {
constexpr std::uint32_t kFocusable = 1u << 0;
constexpr std::uint32_t kFocused = 1u << 1;
constexpr std::uint32_t kEnabled = 1u << 2;  // enabled and sensitive: a click would act
constexpr std::uint32_t kSelectable = 1u << 3;
constexpr std::uint32_t kSelected = 1u << 4;
constexpr std::uint32_t kCheckable = 1u << 5;
constexpr std::uint32_t kChecked = 1u << 6;
constexpr std::uint32_t kExpandable = 1u << 7;   // opens a pop-up
constexpr std::uint32_t kExpanded = 1u << 8;     // its pop-up is open
constexpr std::uint32_t kShowing = 1u << 9;      // drawn and not scrolled or clipped out of sight
constexpr std::uint32_t kModal = 1u << 10;       // while drawn, the focus stays among its descendants
constexpr std::uint32_t kFirstFocus = 1u << 11;  // takes the focus when its screen appears (or the window comes back)
}  // namespace widget_state

// Where the characters of a described text are painted, in the same
// coordinates as the widget's rectangle: its lines as the toolkit wraps
// them, and each character's left edge and advance. The blanks (and the
// line break) a wrap swallows have no width and end the line before it.
// Characters are code points, as a reader counts them.
struct TextLayout {
  float top = 0.0f;                  // the first line's top
  float line_height = 0.0f;          // every line is as high as the text size
  std::vector<int> line_starts;      // the first character of each painted line
  std::vector<float> left, advance;  // per character
  int character_count() const { return static_cast<int>(left.size()); }
  int line_count() const { return static_cast<int>(line_starts.size()); }
  // The painted line that holds a character (the last line for the end).
  int line_of(int offset) const;
  // One past the line's last character.
  int line_end(int line) const;
  void clear();
};

// Lays out `text` as the toolkit paints it at `top_left` at `px`, wrapped
// at `wrap_width` when > 0 (ImFont::RenderText's wrapping, character for
// character).
void lay_out_text(std::string_view text, ImVec2 top_left, float px, float wrap_width, TextLayout& out);

struct WidgetDescription {
  ImGuiID id = 0;
  ImGuiID parent = 0;
  Role role = Role::Label;
  std::string name;  // the visible text, in the language shown
  std::string text;  // a Document's whole text; empty for other roles
  ImVec2 min, max;   // logical pixels, window client area
  std::uint32_t states = 0;
  bool clickable = false;  // has the click action
  // Scroll panes and documents: the position and its largest value (pixels).
  float scroll_y = 0.0f, scroll_max = 0.0f;
  // Texts a reader reads by characters (headings, labels, paragraphs, the
  // agreement): where each character is painted. Empty for other roles.
  TextLayout layout;
  // The agreement's caret (a character offset, at a painted line's start);
  // -1 for widgets without one.
  int caret = -1;
};

constexpr ImGuiID kFrameWidgetId = 1;

struct FrameDescription {
  std::span<const WidgetDescription> widgets() const { return {records.data(), count}; }
  const WidgetDescription* find(ImGuiID id) const;

  ImGuiID focused = 0;
  bool window_showing = false;  // false while hidden to the notification area
  std::string locale;           // "fr_FR.UTF-8" / "en_US.UTF-8"
  std::uint64_t frame = 0;      // counts described frames
  std::uint64_t fingerprint = 0;

  // Storage reused from frame to frame; only widgets() is meaningful.
  std::vector<WidgetDescription> records;
  std::size_t count = 0;
};

// Commands that move the focus or act on it, posted by the platform for the
// keyboard's keys and a game controller's buttons (or by a test); the next
// begin_frame applies them in order.
enum class NavCommand : std::uint8_t {
  Next,
  Previous,  // Tab, Shift+Tab; the controller's shoulder buttons
  Up,
  Down,
  Left,
  Right,     // arrows; d-pad and left stick
  Activate,  // Enter, Space; A
  Cancel,    // Escape; B: closes the language pop-up, nothing else
  PageUp,
  PageDown,
  Home,
  End,  // scroll the focused scroll pane
};

enum class ScrollTo : std::uint8_t { LineUp, LineDown, PageUp, PageDown, Top, End };

// What one widget call found this frame.
struct Interaction {
  bool clicked = false;  // a pointer click, Enter/Space/A on it, or a posted click
  bool hovered = false;  // the pointer is over it (and it is enabled)
  bool focused = false;  // it has the focus (whether or not the ring shows)
};

class FrameDescriber {
 public:
  // --- The frame routine -----------------------------------------------
  // Opens the frame's description: applies the posted commands to what the
  // last frame drew (focus moves, activation, scrolling, cancel). Call
  // inside the ImGui frame when the window shows, with window_showing false
  // (outside any ImGui frame) while it is hidden. A run that draws nothing
  // while the window shows (`drawing` false: the window keeps its picture)
  // keeps the last description and the posted requests for the next frame.
  void begin_frame(bool window_showing, std::string_view frame_name, std::string_view locale, bool drawing = true);
  // Closes it: keeps it as last_frame() and tells the listener.
  void end_frame();
  // True when this frame took a posted click, focus or scroll request, or
  // lost its focused widget: the frame routine then asks for another frame
  // at once.
  bool took_posted_request() const { return took_posted_; }

  // --- Assistive technology -----------------------------------------------
  void set_reader_attached(bool attached);
  bool reader_attached() const { return reader_; }
  const FrameDescription& last_frame() const { return last_; }
  // Called after each completed frame with a reader attached, with that
  // frame and the one before it; the UI tests watch the frames through it.
  using FrameListener = std::function<void(const FrameDescription& now, const FrameDescription& before)>;
  void set_frame_listener(FrameListener listener) { listener_ = std::move(listener); }
  void post_click(ImGuiID id);
  void post_focus(ImGuiID id);
  void post_scroll(ImGuiID id, ScrollTo to);
  // Moves a document's caret to the painted line that holds `offset`.
  void post_caret(ImGuiID id, int offset);
  bool has_posted_requests() const { return posted_click_ || posted_focus_ || posted_scroll_ || posted_caret_; }

  // --- Keyboard, controller and tests -----------------------------------------
  void post_nav(NavCommand command);
  bool has_posted_nav() const { return !posted_nav_.empty(); }
  // The focused widget's id (0: none), as the widget calls of this frame see it.
  ImGuiID focused() const { return focused_; }
  // True while the keyboard or a controller was used last: only then is the
  // focus ring drawn, so pointer users see the window unchanged.
  bool focus_ring_visible() const { return ring_visible_; }

  // --- Widget calls (the draw sites use the free functions below) -------------
  // Records a widget; returns its index in this frame or -1 when nothing was
  // recorded (no reader and not focusable).
  int add(ImGuiID id, Role role, std::string_view name, ImVec2 min, ImVec2 max, std::uint32_t states, bool clickable);
  void set_text(int index, std::string_view text);
  void set_scroll(int index, float scroll_y, float scroll_max);
  // A text's painted characters (kept only for a reader).
  void set_layout(int index, const TextLayout& layout);
  void set_caret(int index, int offset);
  void push_parent(ImGuiID id) { parents_.push_back(id); }
  void pop_parent() { parents_.pop_back(); }
  // The click for this widget that comes from elsewhere than the pointer
  // (Enter/Space/A on the focused widget, or a posted click); consumed.
  bool take_click(ImGuiID id);
  // A scroll for this scroll pane (keys while it has the focus, or posted:
  // `posted` says which).
  bool take_scroll(ImGuiID id, ScrollTo& to, bool* posted = nullptr);
  // A caret move posted for this document (a reader's SetCaretOffset).
  bool take_caret(ImGuiID id, int& offset);
  // A document's caret, as the painted line it is on: kept from frame to
  // frame, back to the first line when the text's line count changes (the
  // other language).
  int caret_line(ImGuiID id, int line_count);
  void set_caret_line(ImGuiID id, int line, int line_count);
  // Scratch space for laying out a text, reused from frame to frame.
  TextLayout& scratch_layout() { return scratch_layout_; }
  bool cancel_requested() const { return cancel_; }
  void take_cancel() { cancel_ = false; }
  void focus_by_pointer(ImGuiID id);

  // Back to the state of a fresh start (tests).
  void reset();

 private:
  void notice_pointer();
  void apply_nav(NavCommand command);
  void move_spatially(NavCommand direction);
  void move_in_order(bool forward);
  std::vector<const WidgetDescription*> focus_candidates() const;
  bool is_descendant(const FrameDescription& frame, ImGuiID id, ImGuiID ancestor) const;
  bool can_scroll_on(const WidgetDescription& pane, bool down) const;
  void follow_screens();
  void take_first_focus();

  FrameDescription building_, last_;
  std::vector<ImGuiID> parents_;
  std::vector<NavCommand> posted_nav_;
  FrameListener listener_;
  ImGuiID focused_ = 0;
  // The modal regions open, outermost first, each with the focus it took
  // over (given back when the region goes).
  struct OpenModal {
    ImGuiID region = 0, focus_before = 0;
  };
  std::vector<OpenModal> modals_;
  ImGuiID posted_click_ = 0, posted_focus_ = 0, posted_scroll_ = 0, posted_caret_ = 0;
  int posted_caret_offset_ = 0;
  ImGuiID caret_id_ = 0;  // the document whose caret is kept (one at a time)
  int caret_line_ = 0, caret_lines_ = 0;
  TextLayout scratch_layout_;
  ScrollTo posted_scroll_to_ = ScrollTo::End;
  ImGuiID activate_ = 0;  // the widget the keyboard activates this frame
  ImGuiID scroll_id_ = 0;
  ScrollTo scroll_to_ = ScrollTo::End;
  bool scroll_posted_ = false;
  bool cancel_ = false;
  bool reader_ = false;
  bool ring_visible_ = false;
  bool took_posted_ = false;
  bool in_frame_ = false;
};

// The process's one describer, like ImGui's one context.
FrameDescriber& describer();

// ---- Draw-site calls ---------------------------------------------------------

// A widget with a hit area the screen paints itself.
struct Widget {
  const char* id;  // toolkit id, unique in the current window ("eula_accept")
  Role role;
  std::string_view name;  // the text it shows (or a picture's name)
  ImVec2 min, max;
  bool enabled = true;       // false: no click, no hover, still focusable (heard as unavailable)
  std::uint32_t states = 0;  // extra states: kSelected, kChecked, kExpandable, kExpanded
  float rounding = 0.0f;     // the focus ring follows the widget's corners
};

// Draws the invisible hit area over [min, max], describes the widget, draws
// the focus ring when it has the focus and the keyboard is in use, and
// returns a click from the pointer, the keyboard, a controller or a posted
// request alike.
Interaction button(const Widget& widget);

// The same for a widget the toolkit has just drawn and clicked itself
// (ImGui::Button, ImGui::Selectable): pass what it returned.
Interaction toolkit_item(const Widget& widget, bool pressed_by_pointer);

// A widget with no action: a text, a picture. Described only for a reader.
// `enabled` false: drawn greyed (a platform the game does not support).
// Returns its index in the frame (-1: not described).
int describe(Role role, const char* id, std::string_view name, ImVec2 min, ImVec2 max, bool showing = true,
             bool enabled = true);

// The item the toolkit laid out last (a layout_label of `text` at `px`,
// wrapped at `wrap_width` when > 0), described by its rectangle with its
// characters' places.
void describe_last_item(Role role, const char* id, std::string_view text, float px, float wrap_width = 0.0f);
// A text drawn at `top_left` at `px` (wrapped at `wrap_width` when > 0).
void describe_text_at(Role role, const char* id, std::string_view text, ImVec2 top_left, float px,
                      float wrap_width = 0.0f, bool showing = true);

// Running text laid out at `top_left` (as layout_label does), one Paragraph
// per block between blank lines; those outside the current clip rectangle
// (scrolled away) are not showing.
void describe_paragraphs(std::string_view text, ImVec2 top_left, float px, float wrap_width);

// The scroll area the current window is (call right after begin_scroll_area,
// inside it): focusable when it scrolls; scrolls itself on Page Up/Down,
// Home/End (and Up/Down until its edge) while focused. Returns its id.
ImGuiID scroll_pane(Role role, std::string_view name, bool scrolls);

// The same for a read-only text laid out from the cursor at `px`, wrapped at
// `wrap_width` (call right before drawing the text): a Document with a
// caret. Its keys move the caret by painted lines (Up/Down a line, Page
// Up/Down a view's worth, Home/End to the first or last line; a caret
// scrolled out of sight starts again from the first line in view) and
// scroll just enough to keep the caret's line in view, so the view reaches
// its end when the caret reaches the last line; Down on the last line lets
// the focus go on. While it has the keyboard's focus its caret line is
// tinted. Returns its id.
ImGuiID document_pane(std::string_view name, bool scrolls, std::string_view text, float px, float wrap_width);

// A region that holds the widgets described while it is open.
class DescribedGroup {
 public:
  DescribedGroup(Role role, const char* id, std::string_view name, ImVec2 min, ImVec2 max, bool modal = false);
  ~DescribedGroup();
  DescribedGroup(const DescribedGroup&) = delete;
  DescribedGroup& operator=(const DescribedGroup&) = delete;
  ImGuiID id() const { return id_; }

 private:
  ImGuiID id_;
};

// The focus ring: the accent colour, 2 px, 2 px outside the widget.
constexpr float kFocusRingWidth = 2.0f;
constexpr float kFocusRingGap = 2.0f;

}  // namespace orvane
