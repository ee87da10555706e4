#include "shell/frame_description.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "shell/fonts.h"
#include "shell/paint.h"

namespace orvane {

using namespace widget_state;

namespace {

constexpr float kLineScroll = 40.0f;  // Up/Down in a scroll pane: about two lines of text

std::uint64_t mix(std::uint64_t h, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
template <typename T>
std::uint64_t mix(std::uint64_t h, const T& value) {
  return mix(h, &value, sizeof value);
}

std::uint64_t fingerprint_of(const FrameDescription& frame) {
  std::uint64_t h = 14695981039346656037ull;
  h = mix(h, frame.focused);
  h = mix(h, frame.window_showing);
  h = mix(h, frame.locale.data(), frame.locale.size());
  for (const WidgetDescription& w : frame.widgets()) {
    h = mix(h, w.id);
    h = mix(h, w.parent);
    h = mix(h, w.role);
    h = mix(h, w.states);
    h = mix(h, w.min);
    h = mix(h, w.max);
    h = mix(h, w.scroll_y);
    h = mix(h, w.scroll_max);
    h = mix(h, w.name.data(), w.name.size());
    h = mix(h, w.text.size());  // the text itself only changes with the language, which the names show
    h = mix(h, w.caret);
  }
  return h;
}

ImVec2 centre_of(const WidgetDescription& w) { return ImVec2((w.min.x + w.max.x) * 0.5f, (w.min.y + w.max.y) * 0.5f); }

bool is_scroll_pane(const WidgetDescription& w) {
  return (w.role == Role::ScrollPane || w.role == Role::Document) && w.scroll_max > 0.0f;
}

// The region a widget belongs to under `ancestor`: the child of `ancestor`
// on its way up (the widget itself when it is a child).
const WidgetDescription* region_under(const FrameDescription& frame, const WidgetDescription* w, ImGuiID ancestor) {
  for (int depth = 0; w && depth < 64; ++depth) {
    if (w->parent == ancestor) return w;
    w = frame.find(w->parent);
  }
  return nullptr;
}

// Whether `to` lies wholly beyond `from`'s edge in that direction.
bool lies_beyond(const WidgetDescription& from, const WidgetDescription& to, NavCommand direction) {
  constexpr float kTouch = 1.0f;  // regions that share an edge are neighbours
  switch (direction) {
    case NavCommand::Up: return to.max.y <= from.min.y + kTouch;
    case NavCommand::Down: return to.min.y >= from.max.y - kTouch;
    case NavCommand::Left: return to.max.x <= from.min.x + kTouch;
    default: return to.min.x >= from.max.x - kTouch;
  }
}

constexpr ImU32 kCaretLineTint = rgba(16, 50, 55, 64);  // the accent at 25 %

void draw_focus_ring(ImVec2 min, ImVec2 max, float rounding, float gap) {
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  stroke_outside(fg, ImVec2(min.x - gap, min.y - gap), ImVec2(max.x + gap, max.y + gap), kAccent,
                 rounding > 0.0f ? rounding + gap : 0.0f, kFocusRingWidth);
}

}  // namespace

int TextLayout::line_of(int offset) const {
  if (line_starts.empty()) return 0;
  const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
  return std::max(0, static_cast<int>(after - line_starts.begin()) - 1);
}

int TextLayout::line_end(int line) const {
  if (line + 1 < line_count()) return line_starts[static_cast<std::size_t>(line) + 1];
  return character_count();
}

void TextLayout::clear() {
  top = line_height = 0.0f;
  line_starts.clear();
  left.clear();
  advance.clear();
}

void lay_out_text(std::string_view text, ImVec2 top_left, float px, float wrap_width, TextLayout& out) {
  out.clear();
  ImFont* font = font_for(px);
  if (!font) return;
  // ImFont::RenderText's walk, counting characters instead of drawing them.
  const float scale = px / font->FontSize;
  const float origin_x = std::floor(top_left.x);
  out.top = std::floor(top_left.y);
  out.line_height = px;
  const bool wrap = wrap_width > 0.0f;
  const char* s = text.data();
  const char* const end = s + text.size();
  const char* wrap_at = nullptr;
  float x = origin_x;
  bool line_open = false;  // a character was placed on the current line
  auto place = [&](float width) {
    if (!line_open) out.line_starts.push_back(out.character_count());
    line_open = true;
    out.left.push_back(x);
    out.advance.push_back(width);
    x += width;
  };
  auto swallow = [&] {  // a character with no place: it ends the line it follows
    if (!line_open) out.line_starts.push_back(out.character_count());
    line_open = true;
    out.left.push_back(x);
    out.advance.push_back(0.0f);
  };
  while (s < end) {
    if (wrap) {
      if (!wrap_at) {
        wrap_at = font->CalcWordWrapPositionA(scale, s, end, wrap_width - (x - origin_x));
        if (wrap_at == s) ++wrap_at;
      }
      if (s >= wrap_at) {
        x = origin_x;
        wrap_at = nullptr;
        // The wrap swallows the blanks that follow, and one line break.
        while (s < end) {
          if (*s == ' ' || *s == '\t') {
            swallow();
            ++s;
          } else if (*s == '\n') {
            swallow();
            ++s;
            break;
          } else {
            break;
          }
        }
        line_open = false;
        continue;
      }
    }
    unsigned c = static_cast<unsigned char>(*s);
    if (c < 0x80) {
      ++s;
    } else {
      s += ImTextCharFromUtf8(&c, s, end);
      if (c == 0) break;
    }
    if (c == '\n') {
      swallow();
      x = origin_x;
      line_open = false;
      continue;
    }
    if (c == '\r') {
      swallow();
      continue;
    }
    place(font->GetCharAdvance(static_cast<ImWchar>(c)) * scale);
  }
}

const WidgetDescription* FrameDescription::find(ImGuiID id) const {
  for (const WidgetDescription& w : widgets())
    if (w.id == id) return &w;
  return nullptr;
}

FrameDescriber& describer() {
  static FrameDescriber instance;
  return instance;
}

void FrameDescriber::reset() {
  building_.count = 0;
  last_.count = 0;
  last_.focused = 0;
  last_.window_showing = false;
  parents_.clear();
  posted_nav_.clear();
  listener_ = nullptr;
  focused_ = 0;
  modals_.clear();
  posted_click_ = posted_focus_ = posted_scroll_ = posted_caret_ = 0;
  caret_id_ = 0;
  caret_line_ = caret_lines_ = 0;
  activate_ = scroll_id_ = 0;
  cancel_ = reader_ = ring_visible_ = took_posted_ = in_frame_ = false;
}

void FrameDescriber::set_reader_attached(bool attached) { reader_ = attached; }

void FrameDescriber::post_click(ImGuiID id) { posted_click_ = id; }
void FrameDescriber::post_focus(ImGuiID id) { posted_focus_ = id; }
void FrameDescriber::post_scroll(ImGuiID id, ScrollTo to) {
  posted_scroll_ = id;
  posted_scroll_to_ = to;
}
void FrameDescriber::post_caret(ImGuiID id, int offset) {
  posted_caret_ = id;
  posted_caret_offset_ = offset;
}
void FrameDescriber::post_nav(NavCommand command) { posted_nav_.push_back(command); }

bool FrameDescriber::is_descendant(const FrameDescription& frame, ImGuiID id, ImGuiID ancestor) const {
  for (int depth = 0; id != 0 && depth < 64; ++depth) {
    if (id == ancestor) return true;
    const WidgetDescription* w = frame.find(id);
    if (!w) return false;
    id = w->parent;
  }
  return false;
}

std::vector<const WidgetDescription*> FrameDescriber::focus_candidates() const {
  // The innermost modal region of the last frame keeps the focus inside it.
  ImGuiID scope = 0;
  for (const WidgetDescription& w : last_.widgets())
    if (w.states & kModal) scope = w.id;
  std::vector<const WidgetDescription*> out;
  for (const WidgetDescription& w : last_.widgets())
    if ((w.states & kFocusable) && (scope == 0 || is_descendant(last_, w.id, scope))) out.push_back(&w);
  return out;
}

void FrameDescriber::move_in_order(bool forward) {
  const auto candidates = focus_candidates();
  if (candidates.empty()) return;
  const auto at = std::find_if(candidates.begin(), candidates.end(), [&](auto* w) { return w->id == focused_; });
  if (at == candidates.end()) {
    focused_ = (forward ? candidates.front() : candidates.back())->id;
    return;
  }
  const auto index = static_cast<std::size_t>(at - candidates.begin());
  const std::size_t n = candidates.size();
  focused_ = candidates[forward ? (index + 1) % n : (index + n - 1) % n]->id;
}

void FrameDescriber::move_spatially(NavCommand direction) {
  const auto candidates = focus_candidates();
  const WidgetDescription* from = last_.find(focused_);
  if (!from || std::find(candidates.begin(), candidates.end(), from) == candidates.end()) {
    if (!candidates.empty()) focused_ = candidates.front()->id;
    return;
  }
  const ImVec2 c = centre_of(*from);
  const WidgetDescription* best = nullptr;
  float best_score = 0.0f;
  for (const WidgetDescription* w : candidates) {
    if (w == from) continue;
    // Across regions (the top bar, the game list, the game page) the move
    // goes only to a region that lies beyond the one it leaves in that
    // direction: Right from the game page's button finds nothing, rather
    // than the top bar's button up in the corner.
    ImGuiID common = w->parent;
    while (common != 0 && !is_descendant(last_, from->id, common)) {
      const WidgetDescription* up = last_.find(common);
      common = up ? up->parent : 0;
    }
    const WidgetDescription* leaving = region_under(last_, from, common);
    const WidgetDescription* entering = region_under(last_, w, common);
    if (leaving && entering && leaving != from && !lies_beyond(*leaving, *entering, direction)) continue;
    const ImVec2 d(centre_of(*w).x - c.x, centre_of(*w).y - c.y);
    float along = 0.0f, across = 0.0f;
    switch (direction) {
      case NavCommand::Up: along = -d.y, across = d.x; break;
      case NavCommand::Down: along = d.y, across = d.x; break;
      case NavCommand::Left: along = -d.x, across = d.y; break;
      default: along = d.x, across = d.y; break;
    }
    if (along < 1.0f) continue;
    // Straight ahead is preferred to near but aside.
    const float score = along + 2.0f * std::fabs(across);
    if (!best || score < best_score) best = w, best_score = score;
  }
  if (best) focused_ = best->id;
}

bool FrameDescriber::can_scroll_on(const WidgetDescription& pane, bool down) const {
  // A document goes by its caret; its view reaches the end with it.
  if (pane.role == Role::Document && pane.id == caret_id_ && caret_lines_ > 0)
    return down ? caret_line_ < caret_lines_ - 1 : caret_line_ > 0 || pane.scroll_y > 0.0f;
  return down ? pane.scroll_y < pane.scroll_max - 1.0f : pane.scroll_y > 0.0f;
}

void FrameDescriber::apply_nav(NavCommand command) {
  ring_visible_ = true;
  const WidgetDescription* focused = last_.find(focused_);
  const bool pane = focused && is_scroll_pane(*focused);
  auto scroll = [&](ScrollTo to) {
    scroll_id_ = focused_;
    scroll_to_ = to;
  };
  switch (command) {
    case NavCommand::Next: move_in_order(true); break;
    case NavCommand::Previous: move_in_order(false); break;
    case NavCommand::Up:
      // A scroll pane scrolls until its top, then lets the focus go on.
      if (pane && can_scroll_on(*focused, false))
        scroll(ScrollTo::LineUp);
      else
        move_spatially(command);
      break;
    case NavCommand::Down:
      if (pane && can_scroll_on(*focused, true))
        scroll(ScrollTo::LineDown);
      else
        move_spatially(command);
      break;
    case NavCommand::Left:
    case NavCommand::Right: move_spatially(command); break;
    case NavCommand::Activate: activate_ = focused_; break;
    case NavCommand::Cancel: cancel_ = true; break;
    case NavCommand::PageUp:
      if (pane) scroll(ScrollTo::PageUp);
      break;
    case NavCommand::PageDown:
      if (pane) scroll(ScrollTo::PageDown);
      break;
    case NavCommand::Home:
      if (pane) scroll(ScrollTo::Top);
      break;
    case NavCommand::End:
      if (pane) scroll(ScrollTo::End);
      break;
  }
}

void FrameDescriber::take_first_focus() {
  const auto candidates = focus_candidates();
  const auto first =
      std::find_if(candidates.begin(), candidates.end(), [](auto* w) { return (w->states & kFirstFocus) != 0; });
  focused_ = first != candidates.end() ? (*first)->id : candidates.empty() ? 0 : candidates.front()->id;
}

void FrameDescriber::follow_screens() {
  // Modal regions that went give back the focus they took, innermost first
  // (the language pop-up to its flag button; the close question, once the
  // window shows again, to the control that had the focus before it).
  while (!modals_.empty() && !last_.find(modals_.back().region)) {
    const ImGuiID before = modals_.back().focus_before;
    modals_.pop_back();
    if (!last_.find(focused_) && last_.find(before)) focused_ = before;
  }
  // A modal region that appeared takes the focus: its first focus, or its
  // checked or selected item, or its first control.
  ImGuiID scope = 0;
  for (const WidgetDescription& w : last_.widgets())
    if (w.states & kModal) scope = w.id;
  const bool known = std::any_of(modals_.begin(), modals_.end(), [&](const OpenModal& m) { return m.region == scope; });
  if (scope != 0 && !known) {
    modals_.push_back({scope, focused_});
    // With nothing focused yet, only a reader or the keyboard's user is
    // given a focus (a pointer's user keeps the first Tab for the first control).
    const bool wanted = focused_ != 0 || ring_visible_ || reader_;
    if (wanted && !is_descendant(last_, focused_, scope)) {
      const auto candidates = focus_candidates();
      const auto marked =
          std::find_if(candidates.begin(), candidates.end(), [](auto* w) { return (w->states & kFirstFocus) != 0; });
      const auto checked = std::find_if(candidates.begin(), candidates.end(),
                                        [](auto* w) { return (w->states & (kChecked | kSelected)) != 0; });
      focused_ = marked != candidates.end()    ? (*marked)->id
                 : checked != candidates.end() ? (*checked)->id
                 : candidates.empty()          ? 0
                                               : candidates.front()->id;
    }
  }
  // The focused widget is gone (another screen): the screen's first focus
  // takes it, for the keyboard and for a reader.
  if (focused_ != 0 && !last_.find(focused_)) {
    focused_ = 0;
    if (ring_visible_ || reader_) take_first_focus();
  }
}

void FrameDescriber::notice_pointer() {
  // The pointer in use hides the ring again.
  const ImGuiIO& io = ImGui::GetIO();
  const bool pointer_moved = ImGui::IsMousePosValid() && (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f);
  if (pointer_moved || ImGui::IsMouseClicked(0) || ImGui::IsMouseClicked(1) || io.MouseWheel != 0.0f)
    ring_visible_ = false;
}

void FrameDescriber::begin_frame(bool window_showing, std::string_view frame_name, std::string_view locale,
                                 bool drawing) {
  took_posted_ = false;
  if (window_showing && !drawing) return;  // the picture, and so its description, stays
  in_frame_ = true;
  cancel_ = false;
  activate_ = 0;
  scroll_id_ = 0;
  building_.count = 0;
  building_.window_showing = window_showing;
  if (reader_) building_.locale.assign(locale);
  parents_.clear();
  const ImVec2 display = window_showing ? ImGui::GetIO().DisplaySize : ImVec2(0, 0);
  add(kFrameWidgetId, Role::Frame, frame_name, ImVec2(0, 0), display, window_showing ? kShowing : 0, false);
  parents_.push_back(kFrameWidgetId);
  if (!window_showing) {
    posted_nav_.clear();
    return;
  }

  if (last_.window_showing && last_.count > 1) follow_screens();
  // A reader attached later, or a keyboard user, finds the screen's first
  // focus taken already.
  if (focused_ == 0 && last_.window_showing && last_.count > 1 && (ring_visible_ || reader_)) take_first_focus();

  if (posted_focus_ != 0) {
    if (last_.find(posted_focus_)) focused_ = posted_focus_;
    posted_focus_ = 0;
    took_posted_ = true;
  }
  if (posted_caret_ != 0) took_posted_ = true;  // taken (or dropped) by the document this frame
  scroll_posted_ = posted_scroll_ != 0;
  if (posted_scroll_ != 0) {
    scroll_id_ = posted_scroll_;
    scroll_to_ = posted_scroll_to_;
    posted_scroll_ = 0;
    took_posted_ = true;
  }
  notice_pointer();
  // A frame carries one scroll: keys that came faster than the frames (two
  // Page Downs in one loop turn) wait for the next frame instead of being
  // folded into one.
  std::size_t applied = 0;
  while (applied < posted_nav_.size() && scroll_id_ == 0) apply_nav(posted_nav_[applied++]);
  posted_nav_.erase(posted_nav_.begin(), posted_nav_.begin() + static_cast<std::ptrdiff_t>(applied));
}

void FrameDescriber::end_frame() {
  if (!in_frame_) return;
  in_frame_ = false;
  if (posted_click_ != 0) took_posted_ = true;  // not drawn any more: dropped
  posted_click_ = posted_caret_ = 0;
  building_.focused = building_.find(focused_) ? focused_ : 0;
  // The focused widget went with this frame (a pop-up closed by a reader's
  // click): the next frame gives the focus back, at once rather than at the
  // next input, so a reader is never left with nothing focused.
  if (focused_ != 0 && building_.focused == 0 && building_.window_showing && building_.count > 1) took_posted_ = true;
  building_.frame = last_.frame + 1;
  if (reader_) building_.fingerprint = fingerprint_of(building_);
  std::swap(building_, last_);
  if (reader_ && listener_) listener_(last_, building_);
}

int FrameDescriber::add(ImGuiID id, Role role, std::string_view name, ImVec2 min, ImVec2 max, std::uint32_t states,
                        bool clickable) {
  const bool group = role == Role::Frame || role == Role::Dialog || role == Role::Panel || role == Role::List ||
                     role == Role::Menu || role == Role::Notification;
  if (!in_frame_ || (!reader_ && !(states & kFocusable) && !group)) return -1;
  if (building_.records.size() <= building_.count) building_.records.resize(building_.count + 8);
  WidgetDescription& w = building_.records[building_.count];
  w.id = id;
  w.parent = parents_.empty() ? 0 : parents_.back();
  w.role = role;
  if (reader_) {
    w.name.assign(name);
  } else {
    w.name.clear();
  }
  w.text.clear();
  w.min = min;
  w.max = max;
  w.states = states | (id == focused_ && (states & kFocusable) ? kFocused : 0);
  w.clickable = clickable;
  w.scroll_y = w.scroll_max = 0.0f;
  w.layout.clear();
  w.caret = -1;
  return static_cast<int>(building_.count++);
}

void FrameDescriber::set_text(int index, std::string_view text) {
  if (index >= 0 && reader_) building_.records[static_cast<std::size_t>(index)].text.assign(text);
}

void FrameDescriber::set_scroll(int index, float scroll_y, float scroll_max) {
  if (index < 0) return;
  WidgetDescription& w = building_.records[static_cast<std::size_t>(index)];
  w.scroll_y = scroll_y;
  w.scroll_max = scroll_max;
}

void FrameDescriber::set_layout(int index, const TextLayout& layout) {
  if (index < 0 || !reader_) return;
  TextLayout& out = building_.records[static_cast<std::size_t>(index)].layout;
  // Assigned member by member, so each vector keeps its storage.
  out.top = layout.top;
  out.line_height = layout.line_height;
  out.line_starts.assign(layout.line_starts.begin(), layout.line_starts.end());
  out.left.assign(layout.left.begin(), layout.left.end());
  out.advance.assign(layout.advance.begin(), layout.advance.end());
}

void FrameDescriber::set_caret(int index, int offset) {
  if (index >= 0) building_.records[static_cast<std::size_t>(index)].caret = offset;
}

bool FrameDescriber::take_caret(ImGuiID id, int& offset) {
  if (id == 0 || posted_caret_ != id) return false;
  posted_caret_ = 0;
  offset = posted_caret_offset_;
  return true;
}

int FrameDescriber::caret_line(ImGuiID id, int line_count) {
  if (id != caret_id_ || line_count != caret_lines_) return 0;
  return std::clamp(caret_line_, 0, std::max(0, line_count - 1));
}

void FrameDescriber::set_caret_line(ImGuiID id, int line, int line_count) {
  caret_id_ = id;
  caret_line_ = line;
  caret_lines_ = line_count;
}

bool FrameDescriber::take_click(ImGuiID id) {
  if (id == 0) return false;
  if (activate_ == id) {
    activate_ = 0;
    return true;
  }
  if (posted_click_ == id) {
    posted_click_ = 0;
    took_posted_ = true;
    return true;
  }
  return false;
}

bool FrameDescriber::take_scroll(ImGuiID id, ScrollTo& to, bool* posted) {
  if (id == 0 || scroll_id_ != id) return false;
  scroll_id_ = 0;
  to = scroll_to_;
  if (posted) *posted = scroll_posted_;
  return true;
}

void FrameDescriber::focus_by_pointer(ImGuiID id) { focused_ = id; }

// ---- Draw-site calls -----------------------------------------------------------

namespace {

Interaction finish_item(const Widget& widget, ImGuiID id, ImVec2 min, ImVec2 max, bool pressed, bool hovered,
                        float ring_gap) {
  FrameDescriber& d = describer();
  if (pressed) d.focus_by_pointer(id);
  const bool other_click = d.take_click(id);
  Interaction result;
  result.clicked = pressed || (other_click && widget.enabled);
  result.hovered = hovered;
  result.focused = d.focused() == id;
  const std::uint32_t states = kFocusable | kShowing | (widget.enabled ? kEnabled : 0) | widget.states;
  d.add(id, widget.role, widget.name, min, max, states, true);
  if (result.focused && d.focus_ring_visible()) draw_focus_ring(min, max, widget.rounding, ring_gap);
  return result;
}

}  // namespace

Interaction button(const Widget& widget) {
  ImGui::SetCursorScreenPos(widget.min);
  const ImVec2 size(widget.max.x - widget.min.x, widget.max.y - widget.min.y);
  ImGui::BeginDisabled(!widget.enabled);  // no click, no focus and no hover change while disabled
  const bool pressed = ImGui::InvisibleButton(widget.id, size);
  const bool hovered = widget.enabled && ImGui::IsItemHovered();
  const ImGuiID id = ImGui::GetItemID();
  ImGui::EndDisabled();
  // A tile's selection ring lies 3 px outside it: the focus ring goes beyond.
  const float gap = widget.role == Role::ListItem ? kFocusRingGap + 4.0f : kFocusRingGap;
  return finish_item(widget, id, widget.min, widget.max, pressed && widget.enabled, hovered, gap);
}

Interaction toolkit_item(const Widget& widget, bool pressed_by_pointer) {
  return finish_item(widget, ImGui::GetItemID(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), pressed_by_pointer,
                     ImGui::IsItemHovered(), kFocusRingGap);
}

int describe(Role role, const char* id, std::string_view name, ImVec2 min, ImVec2 max, bool showing, bool enabled) {
  FrameDescriber& d = describer();
  if (!d.reader_attached()) return -1;
  return d.add(ImGui::GetID(id), role, name, min, max, (showing ? kShowing : 0) | (enabled ? kEnabled : 0), false);
}

namespace {

// A text described with the places of its characters.
void describe_laid_out(Role role, const char* id, std::string_view text, ImVec2 top_left, float px, float wrap_width,
                       bool showing) {
  FrameDescriber& d = describer();
  TextLayout& layout = d.scratch_layout();
  lay_out_text(text, top_left, px, wrap_width, layout);
  const ImVec2 size = text_size(px, text, wrap_width > 0.0f ? wrap_width : -1.0f);
  const int index = describe(role, id, text, top_left, ImVec2(top_left.x + size.x, top_left.y + size.y), showing);
  d.set_layout(index, layout);
}

}  // namespace

void describe_paragraphs(std::string_view text, ImVec2 top_left, float px, float wrap_width) {
  if (!describer().reader_attached()) return;
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  float y = top_left.y;
  int index = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("\n\n", start);
    const std::string_view paragraph =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const ImVec2 size = text_size(px, paragraph, wrap_width > 0.0f ? wrap_width : -1.0f);
    const ImVec2 min(top_left.x, y), max(top_left.x + size.x, y + size.y);
    ImGui::PushID(index++);
    describe_laid_out(Role::Paragraph, "paragraph", paragraph, min, px, wrap_width,
                      max.y > clip.Min.y && min.y < clip.Max.y);
    ImGui::PopID();
    if (end == std::string_view::npos) break;
    y = max.y + px;  // the blank line: a line is as high as the text size
    start = end + 2;
  }
}

void describe_last_item(Role role, const char* id, std::string_view text, float px, float wrap_width) {
  FrameDescriber& d = describer();
  if (!d.reader_attached()) return;
  TextLayout& layout = d.scratch_layout();
  lay_out_text(text, ImGui::GetItemRectMin(), px, wrap_width, layout);
  const int index = describe(role, id, text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemVisible());
  d.set_layout(index, layout);
}

void describe_text_at(Role role, const char* id, std::string_view text, ImVec2 top_left, float px, float wrap_width,
                      bool showing) {
  if (!describer().reader_attached()) return;
  describe_laid_out(role, id, text, top_left, px, wrap_width, showing);
}

ImGuiID document_pane(std::string_view name, bool scrolls, std::string_view text, float px, float wrap_width) {
  FrameDescriber& d = describer();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = window->ID;
  const ImRect rect = window->Rect();
  TextLayout& layout = d.scratch_layout();
  lay_out_text(text, ImGui::GetCursorScreenPos(), px, wrap_width, layout);
  const int lines = std::max(1, layout.line_count());
  int line = d.caret_line(id, lines);

  // Where the lines are with the view at the top, and what is in view now.
  const float scroll = window->Scroll.y, scroll_max = window->ScrollMax.y;
  const float view_top = window->InnerRect.Min.y, view = std::max(px, window->InnerRect.GetHeight());
  const float first_top = layout.top + scroll - view_top;
  auto line_top = [&](int l) { return first_top + static_cast<float>(l) * px; };
  const int page = std::max(1, static_cast<int>(view / px) - 1);

  bool moved = false;
  bool to_end = false;
  int paged = 0;  // Page Up/Down scroll the view by the lines the caret moves
  ScrollTo to;
  bool posted = false;
  const bool scrolled = scrolls && d.take_scroll(id, to, &posted);
  float read_through = -1.0f;  // the view's new place when a reader read the text to its end
  if (scrolled && posted) {
    // A reader read the text through to its end: the view goes there, the
    // caret stays where the reader left it.
    read_through = scroll_max;
  } else if (scrolled) {
    // A caret scrolled out of sight (by the wheel) starts from the view.
    if (line_top(line) < scroll - 0.5f || line_top(line) + px > scroll + view + 0.5f)
      line = std::clamp(static_cast<int>(std::ceil((scroll - first_top) / px - 0.01f)), 0, lines - 1);
    switch (to) {
      case ScrollTo::LineUp: line -= 1; break;
      case ScrollTo::LineDown: line += 1; break;
      case ScrollTo::PageUp: paged = -page; break;
      case ScrollTo::PageDown: paged = page; break;
      case ScrollTo::Top: line = 0; break;
      case ScrollTo::End:
        line = lines - 1;
        to_end = true;
        break;
    }
    moved = true;
  }
  int offset = 0;
  if (d.take_caret(id, offset)) {
    line = layout.line_of(offset);
    moved = true;
  }
  line = std::clamp(line + paged, 0, lines - 1);
  float target = scroll + static_cast<float>(paged) * px;
  if (moved && scrolls) {
    // Just enough to bring the caret's line into view.
    if (line_top(line) < target) target = line_top(line);
    if (line_top(line) + px > target + view) target = line_top(line) + px - view;
    if (line == 0) target = 0.0f;
    if (to_end || line == lines - 1) target = scroll_max;
  }
  if (read_through >= 0.0f) target = read_through;
  target = std::clamp(target, 0.0f, scroll_max);
  if (target != scroll) ImGui::SetScrollY(target);
  layout.top += scroll - target;  // where the lines are painted once the view moved
  d.set_caret_line(id, line, lines);
  // A click in the pane gives it the focus, as on a button.
  if (scrolls && ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0)) d.focus_by_pointer(id);

  const std::uint32_t states = kShowing | kEnabled | kFirstFocus | (scrolls ? kFocusable : 0);
  const int index = d.add(id, Role::Document, name, rect.Min, rect.Max, states, false);
  d.set_text(index, text);
  d.set_scroll(index, target, scroll_max);
  d.set_layout(index, layout);
  d.set_caret(index, line < layout.line_count() ? layout.line_starts[static_cast<std::size_t>(line)] : 0);
  if (scrolls && d.focused() == id && d.focus_ring_visible()) {
    draw_focus_ring(rect.Min, rect.Max, 0.0f, kFocusRingGap);
    // The caret's line, tinted for the keyboard's user.
    const float top = layout.top + static_cast<float>(line) * px;
    fill_rect(ImGui::GetWindowDrawList(), ImVec2(rect.Min.x, top), ImVec2(rect.Max.x, top + px), kCaretLineTint);
  }
  return id;
}

ImGuiID scroll_pane(Role role, std::string_view name, bool scrolls) {
  FrameDescriber& d = describer();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = window->ID;
  const ImRect rect = window->Rect();
  if (scrolls) {
    ScrollTo to;
    if (d.take_scroll(id, to)) {
      const float page = std::max(kLineScroll, window->InnerRect.GetHeight() - kLineScroll);
      float y = window->Scroll.y;
      switch (to) {
        case ScrollTo::LineUp: y -= kLineScroll; break;
        case ScrollTo::LineDown: y += kLineScroll; break;
        case ScrollTo::PageUp: y -= page; break;
        case ScrollTo::PageDown: y += page; break;
        case ScrollTo::Top: y = 0.0f; break;
        case ScrollTo::End: y = window->ScrollMax.y; break;
      }
      ImGui::SetScrollY(std::clamp(y, 0.0f, window->ScrollMax.y));
    }
    // A click in the pane gives it the focus, as on a button.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0)) d.focus_by_pointer(id);
  }
  const std::uint32_t states = kShowing | kEnabled | (scrolls ? kFocusable : 0);
  const int index = d.add(id, role, name, rect.Min, rect.Max, states, false);
  d.set_scroll(index, window->Scroll.y, window->ScrollMax.y);
  if (scrolls && d.focused() == id && d.focus_ring_visible()) draw_focus_ring(rect.Min, rect.Max, 0.0f, kFocusRingGap);
  return id;
}

DescribedGroup::DescribedGroup(Role role, const char* id, std::string_view name, ImVec2 min, ImVec2 max, bool modal)
    : id_(ImGui::GetID(id)) {
  FrameDescriber& d = describer();
  d.add(id_, role, name, min, max, kShowing | kEnabled | (modal ? kModal : 0), false);
  d.push_parent(id_);
}

DescribedGroup::~DescribedGroup() { describer().pop_parent(); }

}  // namespace orvane
