#include "update_check/update_notice.h"

#include <imgui.h>

#include <algorithm>

#include "base/text.h"
#include "shell/fonts.h"
#include "shell/frame_description.h"
#include "shell/paint.h"

namespace orvane {

namespace {
constexpr float kLeftGap = 20.0f;
constexpr float kItemSpacing = 8.0f;
constexpr float kTextSize = 14.0f;
}  // namespace

void poll_update(std::optional<UpdateReceiver>& receiver, std::optional<UpdateInfo>& update_info) {
  if (!receiver) return;
  std::optional<UpdateCheckResult> message = receiver->try_receive();
  if (!message) return;
  if (auto* available = std::get_if<UpdateAvailable>(&*message)) update_info = std::move(available->info);
  receiver.reset();
}

bool is_web_address(std::string_view url) {
  // Something must follow the scheme.
  auto scheme = [&](std::string_view prefix) {
    return url.size() > prefix.size() && starts_with_ignoring_case(url, prefix);
  };
  if (!scheme("https://") && !scheme("http://")) return false;
  // No control characters or spaces: the address goes to the opener as is.
  return std::none_of(url.begin(), url.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

void draw_update_banner(Platform& platform, std::string_view update_available, std::string_view download_button,
                        const std::string& version, const std::string& download_url) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const float middle = p.y + size.y * 0.5f;

  // A standard button after the usual item spacing, always inside the strip:
  // the notice gets what is left and is cut with "…" when the version is
  // too long to fit, and drawn on one line whatever the service sent.
  const std::string button(download_button);
  const ImVec2 ts = ImGui::CalcTextSize(button.c_str());
  const ImVec2 bs(ts.x + ImGui::GetStyle().FramePadding.x * 2, ts.y + ImGui::GetStyle().FramePadding.y * 2);
  const float room = std::max(0.0f, size.x - 2 * kLeftGap - kItemSpacing - bs.x);
  const std::string label = one_line_within(kTextSize, {update_available, " : v", version}, room);
  const ImVec2 ls = text_size(kTextSize, label);
  const DescribedGroup banner(Role::Notification, "update_banner", label, p, ImVec2(p.x + size.x, p.y + size.y));
  const ImVec2 label_at(p.x + kLeftGap, middle - ls.y * 0.5f);
  draw_text(dl, kTextSize, label_at, kTextOnAccent, label);
  describe_text_at(Role::Label, "update_notice", label, label_at, kTextSize);

  ImGui::SetCursorScreenPos(ImVec2(p.x + kLeftGap + ls.x + kItemSpacing, middle - bs.y * 0.5f));
  note_text(button, ImGui::GetCursorScreenPos(), ImGui::GetFontSize(), kTextOnAccent);
  const int first_vertex = ImGui::GetWindowDrawList()->VtxBuffer.Size;
  const bool pressed = ImGui::Button(button.c_str());
  snap_glyphs(ImGui::GetWindowDrawList(), first_vertex);
  const Interaction download =
      toolkit_item({"", Role::PushButton, download_button, {}, {}, true, 0, ImGui::GetStyle().FrameRounding}, pressed);
  if (download.clicked && is_web_address(download_url)) platform.open_url(download_url);
}

}  // namespace orvane
