#include "shell/frame_description.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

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
  }
  return h;
}

ImVec2 centre_of(const WidgetDescription& w) { return ImVec2((w.min.x + w.max.x) * 0.5f, (w.min.y + w.max.y) * 0.5f); }

bool is_scroll_pane(const WidgetDescription& w) {
  return (w.role == Role::ScrollPane || w.role == Role::Document) && w.scroll_max > 0.0f;
}

void draw_focus_ring(ImVec2 min, ImVec2 max, float rounding, float gap) {
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  stroke_outside(fg, ImVec2(min.x - gap, min.y - gap), ImVec2(max.x + gap, max.y + gap), kAccent,
                 rounding > 0.0f ? rounding + gap : 0.0f, kFocusRingWidth);
}

}  // namespace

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
  focused_ = focus_before_modal_ = 0;
  posted_click_ = posted_focus_ = posted_scroll_ = 0;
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
      if (pane && focused->scroll_y > 0.0f)
        scroll(ScrollTo::LineUp);
      else
        move_spatially(command);
      break;
    case NavCommand::Down:
      if (pane && focused->scroll_y < focused->scroll_max - 1.0f)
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

  if (last_.window_showing && last_.count > 1) {
    // A modal region that appeared takes the focus (its checked or selected
    // item first); once it is gone the focus goes back where it was.
    ImGuiID scope = 0;
    for (const WidgetDescription& w : last_.widgets())
      if (w.states & kModal) scope = w.id;
    if (scope != 0 && !is_descendant(last_, focused_, scope)) {
      focus_before_modal_ = focused_;
      const auto candidates = focus_candidates();
      const auto marked = std::find_if(candidates.begin(), candidates.end(),
                                       [](auto* w) { return (w->states & (kChecked | kSelected)) != 0; });
      focused_ = marked != candidates.end() ? (*marked)->id : candidates.empty() ? 0 : candidates.front()->id;
    } else if (scope == 0 && focus_before_modal_ != 0) {
      if (last_.find(focus_before_modal_)) focused_ = focus_before_modal_;
      focus_before_modal_ = 0;
    }
    // The focused widget is gone (another screen): the first one of what is
    // drawn now takes it, for the keyboard and for a reader.
    if (focused_ != 0 && !last_.find(focused_)) {
      focused_ = 0;
      if (ring_visible_ || reader_) move_in_order(true);
    }
  }

  if (posted_focus_ != 0) {
    if (last_.find(posted_focus_)) focused_ = posted_focus_;
    posted_focus_ = 0;
    took_posted_ = true;
  }
  if (posted_scroll_ != 0) {
    scroll_id_ = posted_scroll_;
    scroll_to_ = posted_scroll_to_;
    posted_scroll_ = 0;
    took_posted_ = true;
  }
  notice_pointer();
  for (NavCommand command : posted_nav_) apply_nav(command);
  posted_nav_.clear();
}

void FrameDescriber::end_frame() {
  if (!in_frame_) return;
  in_frame_ = false;
  if (posted_click_ != 0) took_posted_ = true;  // not drawn any more: dropped
  posted_click_ = 0;
  building_.focused = building_.find(focused_) ? focused_ : 0;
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

bool FrameDescriber::take_scroll(ImGuiID id, ScrollTo& to) {
  if (id == 0 || scroll_id_ != id) return false;
  scroll_id_ = 0;
  to = scroll_to_;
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

void describe(Role role, const char* id, std::string_view name, ImVec2 min, ImVec2 max, bool showing, bool enabled) {
  FrameDescriber& d = describer();
  if (!d.reader_attached()) return;
  d.add(ImGui::GetID(id), role, name, min, max, (showing ? kShowing : 0) | (enabled ? kEnabled : 0), false);
}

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
    describe(Role::Paragraph, "paragraph", paragraph, min, max, max.y > clip.Min.y && min.y < clip.Max.y);
    ImGui::PopID();
    if (end == std::string_view::npos) break;
    y = max.y + px;  // the blank line: a line is as high as the text size
    start = end + 2;
  }
}

void describe_last_item(Role role, const char* id, std::string_view name) {
  if (!describer().reader_attached()) return;
  describe(role, id, name, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemVisible());
}

void describe_text_at(Role role, const char* id, std::string_view text, ImVec2 top_left, float px, float wrap_width,
                      bool showing) {
  if (!describer().reader_attached()) return;
  const ImVec2 size = text_size(px, text, wrap_width > 0.0f ? wrap_width : -1.0f);
  describe(role, id, text, top_left, ImVec2(top_left.x + size.x, top_left.y + size.y), showing);
}

ImGuiID scroll_pane(Role role, std::string_view name, bool scrolls, std::string_view text) {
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
  d.set_text(index, text);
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
