// The frame's description as a reader receives it: one table per screen
// (roles, names, states), the focus order of the keyboard, the focus ring,
// and clicks that come from elsewhere than the pointer.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <sstream>

#include "accessibility/atspi_model.h"
#include "dialogs/close_confirm.h"
#include "dialogs/eula_gate.h"
#include "shell/frame_description.h"
#include "shell/paint.h"
#include "support/app_fixture.h"

namespace orvane::testing {
namespace {

using namespace widget_state;
using namespace std::chrono_literals;

// One expected widget: role and name, the states it must have and those it
// must not have.
struct Expect {
  Role role;
  std::string name;
  std::uint32_t has = 0;
  std::uint32_t lacks = 0;
};

// What a reader calls a widget of a role.
std::string_view role_name(Role role) {
  WidgetDescription w;
  w.role = role;
  return atspi::role_of(w).name;
}

std::string listing(const FrameDescription& frame) {
  std::ostringstream out;
  for (const WidgetDescription& w : frame.widgets())
    out << "  " << atspi::role_of(w).name << " '" << w.name << "' states " << std::hex << w.states << std::dec << "\n";
  return out.str();
}

const WidgetDescription* find(const FrameDescription& frame, Role role, std::string_view name) {
  for (const WidgetDescription& w : frame.widgets())
    if (w.role == role && w.name == name) return &w;
  return nullptr;
}

::testing::AssertionResult describes(const FrameDescription& frame, const std::vector<Expect>& table) {
  for (const Expect& e : table) {
    const WidgetDescription* w = find(frame, e.role, e.name);
    if (!w)
      return ::testing::AssertionFailure() << "no " << role_name(e.role) << " '" << e.name << "' in\n"
                                           << listing(frame);
    if ((w->states & e.has) != e.has || (w->states & e.lacks) != 0)
      return ::testing::AssertionFailure() << role_name(e.role) << " '" << e.name << "' has states " << std::hex
                                           << w->states << ", wants " << e.has << " and not " << e.lacks;
    if (w->role != Role::Frame && !frame.find(w->parent))
      return ::testing::AssertionFailure() << "the parent of '" << e.name << "' is not described";
  }
  return ::testing::AssertionSuccess();
}

ImGuiID id_of(Role role, std::string_view name) {
  const WidgetDescription* w = find(describer().last_frame(), role, name);
  return w ? w->id : 0;
}

std::string focused_name() {
  const FrameDescription& frame = describer().last_frame();
  const WidgetDescription* w = frame.find(frame.focused);
  return w ? w->name : "(none)";
}

int count_role(const FrameDescription& frame, Role role) {
  int n = 0;
  for (const WidgetDescription& w : frame.widgets()) n += w.role == role;
  return n;
}

class Described : public ::testing::Test {
 protected:
  void SetUp() override { describer().set_reader_attached(true); }
};

constexpr std::uint32_t kButton = kFocusable | kEnabled | kShowing;

// ---- One table per screen ---------------------------------------------------

TEST_F(Described, GateInBothLanguages) {
  AppFixture f(false);
  describer().set_reader_attached(true);
  f.frame();
  const std::string fr_text = eula_text(Language::French);
  EXPECT_TRUE(describes(describer().last_frame(),
                        {{Role::Frame, "Orvane Studio Launcher", kShowing},
                         {Role::Dialog, "Contrat de licence utilisateur final", kShowing},
                         {Role::PushButton, "Français", kButton | kExpandable, kExpanded},
                         {Role::Heading, "Contrat de licence utilisateur final", kShowing},
                         {Role::Label, "Merci de lire et d'accepter la CLU avant de continuer.", kShowing},
                         {Role::Document, "Contrat de licence utilisateur final", kFocusable | kShowing},
                         {Role::PushButton, "Je refuse et quitte", kButton},
                         // Insensitive until the agreement was read to its end, still reachable.
                         {Role::PushButton, "J'accepte", kFocusable | kShowing, kEnabled}}));
  EXPECT_EQ(find(describer().last_frame(), Role::Document, "Contrat de licence utilisateur final")->text, fr_text);
  EXPECT_EQ(describer().last_frame().locale, "fr_FR.UTF-8");

  f.app->language = Language::English;
  f.frame();
  EXPECT_TRUE(describes(describer().last_frame(), {{Role::Dialog, "End User License Agreement"},
                                                   {Role::PushButton, "English", kButton | kExpandable},
                                                   {Role::Label, "Please read and accept the EULA before continuing."},
                                                   {Role::PushButton, "I decline and quit", kButton},
                                                   {Role::PushButton, "I accept", kFocusable, kEnabled}}));
  EXPECT_EQ(describer().last_frame().locale, "en_US.UTF-8");
  // The widgets keep their ids in the other language.
  EXPECT_NE(id_of(Role::PushButton, "I accept"), 0u);
}

TEST_F(Described, ButtonRectanglesAreWhereTheyAreDrawn) {
  AppFixture f(false);
  describer().set_reader_attached(true);
  f.frame();
  const DialogLayout g = eula_gate_layout(ImVec2(0, 0), ImVec2(1280, 720)).dialog;
  const WidgetDescription* accept = find(describer().last_frame(), Role::PushButton, "J'accepte");
  ASSERT_TRUE(accept);
  EXPECT_EQ(describe(accept->min, accept->max), describe(g.right_min, g.right_max));
}

TEST_F(Described, MainViewInBothLanguages) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frame();
  f.click(ImVec2(1148, 32));  // log in
  EXPECT_TRUE(
      describes(describer().last_frame(),
                {{Role::Panel, ""},
                 {Role::Image, "Orvane Studio", kShowing},
                 {Role::PushButton, "Se connecter", kButton},
                 {Role::PushButton, "Français", kButton | kExpandable},
                 {Role::List, ""},
                 {Role::ListItem, "Quillmarch", kButton | kSelectable | kSelected},
                 {Role::Panel, "Quillmarch"},
                 {Role::Heading, "Quillmarch"},
                 {Role::Paragraph,
                  "Quillmarch est une aventure tactique de fantasy où chaque mot écrit peut lever une armée — ou "
                  "la briser.",
                  kShowing},
                 {Role::Paragraph,
                  "Atteignez la tour du Gardien de l'Encre avant la dernière page et choisissez le destin de "
                  "Vellmoor.",
                  kShowing},
                 {Role::PushButton, "Acheter", kButton},
                 {Role::Image, "Windows", kShowing | kEnabled},
                 {Role::Image, "macOS", kShowing, kEnabled},  // not supported: greyed
                 {Role::Image, "Linux", kShowing | kEnabled},
                 {Role::Heading, "Minimum"},
                 {Role::Heading, "Recommandé"},
                 // Each column a list named by its heading, a value an item of it.
                 {Role::List, "Minimum"},
                 {Role::List, "Recommandé"},
                 {Role::ListItem, "CPU : Quad-core 2.5 GHz"},
                 {Role::ListItem, "RAM : 8 Go"},
                 {Role::ListItem, "Disque : 12 Go"},
                 {Role::StatusLine, "Se connecter (pas encore implémenté)", kShowing}}));
  EXPECT_EQ(count_role(describer().last_frame(), Role::Paragraph), 6);  // the description's five, the AI line
  EXPECT_TRUE(find(describer().last_frame(), Role::Paragraph, build_text_set(Language::French).ai_disclosure));

  f.app->language = Language::English;
  f.app->status_message.clear();
  f.frame();
  EXPECT_TRUE(describes(describer().last_frame(), {{Role::PushButton, "Log in", kButton},
                                                   {Role::PushButton, "English", kButton},
                                                   {Role::PushButton, "Buy", kButton},
                                                   {Role::Heading, "Recommended"},
                                                   {Role::ListItem, "Disk : 12 GB"}}));
  EXPECT_EQ(count_role(describer().last_frame(), Role::StatusLine), 0);  // no status line yet
}

TEST_F(Described, CloseQuestionHasItsTwoAnswers) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.request_close();
  EXPECT_TRUE(describes(describer().last_frame(), {{Role::Dialog, "Fermer la fenêtre"},
                                                   {Role::Heading, "Fermer la fenêtre"},
                                                   {Role::Label,
                                                    "Voulez-vous quitter complètement le launcher (et les jeux lancés "
                                                    "depuis celui-ci), ou le réduire dans la zone de notification ?"},
                                                   {Role::PushButton, "Réduire dans la zone de notification", kButton},
                                                   {Role::PushButton, "Quitter complètement", kButton}}));
  EXPECT_EQ(count_role(describer().last_frame(), Role::PushButton), 2);
}

TEST_F(Described, UpdateBannerAndItsDownloadButton) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.sender->send(UpdateAvailable{{"2.0.0", "https://example.com/get"}});
  f.frames(2);
  EXPECT_TRUE(describes(describer().last_frame(),
                        {{Role::Notification, "Une nouvelle version du launcher est disponible : v2.0.0", kShowing},
                         {Role::Label, "Une nouvelle version du launcher est disponible : v2.0.0"},
                         {Role::PushButton, "Télécharger", kButton}}));
  describer().post_click(id_of(Role::PushButton, "Télécharger"));
  f.frame();
  EXPECT_EQ(f.platform.opened_urls, std::vector<std::string>{"https://example.com/get"});
}

TEST_F(Described, LanguagePopUpIsAModalMenuWithTheCurrentLanguageChecked) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frame();
  f.click(ImVec2(1250, 32));  // the flag
  f.frame();
  EXPECT_TRUE(describes(describer().last_frame(), {{Role::PushButton, "Français", kButton | kExpandable | kExpanded},
                                                   {Role::Menu, "Français", kModal | kShowing},
                                                   {Role::MenuItem, "Français", kButton | kCheckable | kChecked},
                                                   {Role::MenuItem, "English", kButton | kCheckable, kChecked}}));
}

// Every text a screen shows is the name (or the text) of a described widget,
// so what the tests read and what a reader hears are the same.
TEST_F(Described, EveryShownTextIsDescribed) {
  auto check = [](const UiHarness& ui, const std::string& screen) {
    const FrameDescription& frame = describer().last_frame();
    for (const Text& t : ui.texts()) {
      bool found = false;
      std::string joined;
      for (const WidgetDescription& w : frame.widgets()) {
        found |= w.name == t.text || w.text == t.text;
        // The description's paragraphs, drawn as one text (the AI line is a paragraph of its own).
        if (w.role == Role::Paragraph && w.name != build_text_set(Language::French).ai_disclosure)
          joined += (joined.empty() ? "" : "\n\n") + w.name;
      }
      EXPECT_TRUE(found || joined == t.text) << screen << ": '" << t.text << "' is shown but not described";
    }
  };
  {
    AppFixture f(false);
    describer().set_reader_attached(true);
    f.frame();
    check(f.ui, "gate");
  }
  {
    AppFixture f(true);
    describer().set_reader_attached(true);
    f.sender->send(UpdateAvailable{{"2.0.0", "https://example.com/get"}});
    f.frame();
    f.click(ImVec2(1148, 32));
    check(f.ui, "main view");
    f.ui.move_to(ImVec2(1250, 32));
    f.frame();
    f.frame();
    check(f.ui, "tooltip");
    f.request_close();
    check(f.ui, "close question");
  }
}

// A widget the pointer can hit but the description lacks would be clickable
// with the mouse and missing for the keyboard, a controller and a screen
// reader, whatever call made it (a button, a menu item, a combo, a helper of
// ours around one). The pointer sweeps each screen; wherever the toolkit
// takes it for a widget, that widget must be described (a scroll pane's own
// scroll bar is part of the pane).
constexpr float kSweepStep = 8.0f;  // finer than the smallest control

std::vector<std::string> undescribed_under_pointer(AppFixture& f, const std::string& screen) {
  std::vector<std::string> found;
  std::vector<ImGuiID> seen;
  const ImGuiContext& g = *f.ui.context();
  for (float y = kSweepStep / 2; y < 720.0f; y += kSweepStep) {
    for (float x = kSweepStep / 2; x < 1280.0f; x += kSweepStep) {
      f.ui.move_to(ImVec2(x, y));
      f.frame();
      const ImGuiID id = g.HoveredId;
      if (id == 0 || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      if (describer().last_frame().find(id)) continue;
      if (g.HoveredWindow && (id == ImGui::GetWindowScrollbarID(g.HoveredWindow, ImGuiAxis_Y) ||
                              id == ImGui::GetWindowScrollbarID(g.HoveredWindow, ImGuiAxis_X)))
        continue;
      found.push_back(screen + ": a widget at (" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + ") in " +
                      (g.HoveredWindow ? g.HoveredWindow->Name : "no window"));
    }
  }
  return found;
}

TEST_F(Described, EveryWidgetThePointerCanHitIsDescribed) {
  std::vector<std::string> found;
  auto sweep = [&](AppFixture& f, const std::string& screen) {
    for (std::string& where : undescribed_under_pointer(f, screen)) found.push_back(std::move(where));
  };
  for (const bool accepted : {false, true}) {
    const std::string screen = accepted ? "main view" : "gate";
    {
      AppFixture f(accepted);
      describer().set_reader_attached(true);
      if (accepted) f.sender->send(UpdateAvailable{{"2.0.0", "https://example.com/get"}});
      f.frame();
      sweep(f, screen);
    }
    {
      AppFixture f(accepted);
      describer().set_reader_attached(true);
      f.frame();
      f.click(ImVec2(1250, 32));  // the flag
      f.frame();
      sweep(f, screen + ", language pop-up");
    }
    {
      AppFixture f(accepted);
      describer().set_reader_attached(true);
      f.frame();
      f.request_close();
      sweep(f, screen + ", close question");
    }
  }
  EXPECT_EQ(found, std::vector<std::string>{});
}

// ---- Keyboard ------------------------------------------------------------------

std::vector<std::string> tab_through(AppFixture& f, int n, bool shift = false) {
  std::vector<std::string> seen;
  for (int i = 0; i < n; ++i) {
    f.press(SDL_SCANCODE_TAB, shift ? KMOD_LSHIFT : KMOD_NONE);
    seen.push_back(focused_name());
  }
  return seen;
}

TEST_F(Described, TabOrderFollowsTheScreenAndWraps) {
  {
    AppFixture f(false);
    describer().set_reader_attached(true);
    f.frames(2);
    // A reader finds the agreement focused as the gate opens.
    EXPECT_EQ(focused_name(), "Contrat de licence utilisateur final");
    EXPECT_EQ(tab_through(f, 4), (std::vector<std::string>{"Je refuse et quitte", "J'accepte", "Français",
                                                           "Contrat de licence utilisateur final"}));
    EXPECT_EQ(tab_through(f, 2, true), (std::vector<std::string>{"Français", "J'accepte"}));
  }
  {
    AppFixture f(true);
    describer().set_reader_attached(true);
    f.sender->send(UpdateAvailable{{"2.0.0", "https://example.com/get"}});
    f.frames(2);
    EXPECT_EQ(focused_name(), "Se connecter");  // the main view's first control
    EXPECT_EQ(tab_through(f, 5),
              (std::vector<std::string>{"Français", "Télécharger", "Quillmarch", "Acheter", "Se connecter"}));
  }
}

TEST_F(Described, FocusIsKeptWithoutAReaderAndNamesAreLeftOut) {
  AppFixture f(false);
  describer().set_reader_attached(false);
  f.frame();
  f.press(SDL_SCANCODE_TAB);
  f.press(SDL_SCANCODE_TAB);
  const FrameDescription& frame = describer().last_frame();
  // Only the frame, the dialog and the four focusable widgets are kept, with no text.
  EXPECT_EQ(frame.widgets().size(), 6u);
  for (const WidgetDescription& w : frame.widgets()) EXPECT_TRUE(w.name.empty() && w.text.empty());
  ASSERT_NE(frame.focused, 0u);
  EXPECT_EQ(frame.find(frame.focused)->role, Role::Document);
}

const WidgetDescription& agreement() {
  const WidgetDescription* w = find(describer().last_frame(), Role::Document, "Contrat de licence utilisateur final");
  EXPECT_TRUE(w);
  return *w;
}

int caret_line() { return agreement().layout.line_of(agreement().caret); }

TEST_F(Described, KeyboardReadsTheAgreementLineByLineToItsEndAndAccepts) {
  AppFixture f(false);
  describer().set_reader_attached(true);
  f.frames(2);
  ASSERT_EQ(focused_name(), "Contrat de licence utilisateur final");
  const int lines = agreement().layout.line_count();
  ASSERT_GT(lines, 40);
  EXPECT_EQ(agreement().caret, 0);
  // Down moves the caret to the next painted line; the view stays until the
  // caret would leave it, then follows it a line at a time.
  f.press(SDL_SCANCODE_DOWN);
  f.frame();
  EXPECT_EQ(agreement().caret, agreement().layout.line_starts[1]);
  EXPECT_EQ(agreement().scroll_y, 0.0f);
  const float view = agreement().max.y - agreement().min.y;
  const int in_view = static_cast<int>(view / 13.0f);
  for (int i = 1; i < in_view; ++i) f.press(SDL_SCANCODE_DOWN);
  f.frame();
  EXPECT_EQ(caret_line(), in_view);
  EXPECT_GT(agreement().scroll_y, 0.0f);
  EXPECT_LE(agreement().scroll_y, 13.0f);
  // Down through every line: the agreement counts as read only on the last one.
  for (int line = in_view; line < lines - 2; ++line) f.press(SDL_SCANCODE_DOWN);
  f.frame();
  EXPECT_EQ(caret_line(), lines - 2);
  EXPECT_FALSE(f.app->eula_scrolled_to_end);
  f.press(SDL_SCANCODE_DOWN);
  f.frames(2);
  EXPECT_EQ(caret_line(), lines - 1);
  EXPECT_TRUE(f.app->eula_scrolled_to_end);
  // Home, then Page Down: a view's worth of lines further, the caret's line in view.
  f.press(SDL_SCANCODE_HOME);
  f.frame();
  EXPECT_EQ(agreement().caret, 0);
  EXPECT_EQ(agreement().scroll_y, 0.0f);
  f.press(SDL_SCANCODE_PAGEDOWN);
  f.frame();
  EXPECT_EQ(caret_line(), in_view - 1);
  // And the view a page further (or to its end).
  EXPECT_EQ(agreement().scroll_y, std::min(static_cast<float>(in_view - 1) * 13.0f, agreement().scroll_max));
  const WidgetDescription& a = agreement();
  const float caret_top = a.layout.top + static_cast<float>(caret_line()) * 13.0f;
  EXPECT_GE(caret_top, a.min.y - 0.5f);
  EXPECT_LE(caret_top + 13.0f, a.max.y + 0.5f);
  f.press(SDL_SCANCODE_END);
  f.frame();
  EXPECT_EQ(focused_name(), "Contrat de licence utilisateur final");
  // Down on the last line goes on to the buttons; Right to accept.
  f.press(SDL_SCANCODE_DOWN);
  EXPECT_EQ(focused_name(), "Je refuse et quitte");
  f.press(SDL_SCANCODE_RIGHT);
  EXPECT_EQ(focused_name(), "J'accepte");
  f.press(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(f.app->eula_is_accepted);
  // The main view takes the focus on its first widget.
  f.frame();
  EXPECT_EQ(focused_name(), "Se connecter");
}

TEST_F(Described, EndReadsTheAgreementAndAReaderMovesItsCaret) {
  AppFixture f(false);
  describer().set_reader_attached(true);
  f.frames(2);
  const int lines = agreement().layout.line_count();
  f.press(SDL_SCANCODE_END);
  f.frames(2);
  EXPECT_EQ(caret_line(), lines - 1);
  EXPECT_TRUE(f.app->eula_scrolled_to_end);
  // A reader's caret move lands on the start of the line that holds it.
  const int middle = agreement().layout.line_starts[static_cast<std::size_t>(lines / 2)];
  describer().post_caret(agreement().id, middle + 3);
  f.frame();
  EXPECT_EQ(agreement().caret, middle);
  EXPECT_EQ(f.platform.repaint_after, 0ns);
}

TEST_F(Described, PaintedLinesAreTheToolkitsWrapping) {
  // The layout's lines are the lines the toolkit paints: as many as its
  // measured height holds, each no wider than the wrap width, and breaking
  // only at the text's line breaks or after a blank.
  AppFixture f(false);
  describer().set_reader_attached(true);
  f.frames(2);
  const WidgetDescription& a = agreement();
  const TextLayout& layout = a.layout;
  const float wrap = a.max.x - a.min.x - 14.0f;  // the scroll bar's room and more
  EXPECT_EQ(static_cast<float>(layout.line_count()) * 13.0f, text_size(13.0f, a.text, wrap + 0.0f).y)
      << "wrapped at " << wrap;
  for (int line = 0; line < layout.line_count(); ++line) {
    const int first = layout.line_starts[static_cast<std::size_t>(line)];
    const int last = layout.line_end(line) - 1;
    EXPECT_LE(layout.left[static_cast<std::size_t>(last)] - layout.left[static_cast<std::size_t>(first)], wrap);
    EXPECT_EQ(layout.left[static_cast<std::size_t>(first)], layout.left[0]) << "line " << line;
  }
}

TEST_F(Described, DisabledAcceptIgnoresEnterAndPostedClicks) {
  AppFixture f(false);
  describer().set_reader_attached(true);
  f.frames(2);
  tab_through(f, 2);
  ASSERT_EQ(focused_name(), "J'accepte");
  f.press(SDL_SCANCODE_SPACE);
  describer().post_click(id_of(Role::PushButton, "J'accepte"));
  f.frame();
  EXPECT_FALSE(f.app->eula_is_accepted);
}

TEST_F(Described, EscapeClosesTheLanguagePopUpAndTheFocusComesBack) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frames(2);
  tab_through(f, 1);
  ASSERT_EQ(focused_name(), "Français");
  f.press(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(f.app->language_menu_open);
  f.frame();
  EXPECT_EQ(focused_name(), "Français");  // the checked row
  EXPECT_EQ(describer().last_frame().find(describer().last_frame().focused)->role, Role::MenuItem);
  // Tab stays inside the pop-up.
  EXPECT_EQ(tab_through(f, 2), (std::vector<std::string>{"English", "Français"}));
  f.press(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(f.app->language_menu_open);
  f.frame();
  EXPECT_EQ(focused_name(), "Français");
  EXPECT_EQ(describer().last_frame().find(describer().last_frame().focused)->role, Role::PushButton);
}

TEST_F(Described, ChoosingEnglishByKeyboardSwitchesNamesAndLocale) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frames(2);
  tab_through(f, 1);
  f.press(SDL_SCANCODE_SPACE);
  f.frame();
  f.press(SDL_SCANCODE_DOWN);
  EXPECT_EQ(focused_name(), "English");
  f.press(SDL_SCANCODE_RETURN);
  f.frame();
  EXPECT_EQ(f.app->language, Language::English);
  EXPECT_FALSE(f.app->language_menu_open);
  EXPECT_EQ(describer().last_frame().locale, "en_US.UTF-8");
  EXPECT_EQ(focused_name(), "English");  // the flag button, named in its new language
  EXPECT_NE(id_of(Role::PushButton, "Log in"), 0u);
}

TEST_F(Described, EscapeLeavesTheCloseQuestionOpen) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.request_close();
  f.press(SDL_SCANCODE_ESCAPE);
  f.frame();
  EXPECT_TRUE(f.app->close_dialog_open);
  // Modal, like a GTK dialog: it opens with its first answer focused, and Tab stays in it.
  EXPECT_EQ(focused_name(), "Réduire dans la zone de notification");
  EXPECT_EQ(tab_through(f, 2),
            (std::vector<std::string>{"Quitter complètement", "Réduire dans la zone de notification"}));
  f.press(SDL_SCANCODE_RETURN);
  EXPECT_FALSE(f.app->close_dialog_open);
  EXPECT_EQ(f.platform.commands.back(), "invisible");
}

// Arrow moves across the main view's regions: within a region to the
// nearest control that way; into another region only when it lies beyond
// the one left.
TEST_F(Described, ArrowsCrossOnlyIntoRegionsThatLieThatWay) {
  struct Move {
    const char* from;
    Role from_role;
    NavCommand command;
    const char* to;
  };
  const Move moves[] = {
      {"Acheter", Role::PushButton, NavCommand::Right, "Acheter"},  // nothing to its right: it stays
      {"Acheter", Role::PushButton, NavCommand::Left, "Quillmarch"},
      {"Acheter", Role::PushButton, NavCommand::Down, "Acheter"},
      {"Quillmarch", Role::ListItem, NavCommand::Right, "Acheter"},
      {"Quillmarch", Role::ListItem, NavCommand::Up, "Se connecter"},
      {"Se connecter", Role::PushButton, NavCommand::Right, "Français"},
      {"Français", Role::PushButton, NavCommand::Down, "Quillmarch"},
  };
  for (const Move& m : moves) {
    AppFixture f(true);
    describer().set_reader_attached(true);
    f.frames(2);
    describer().post_focus(id_of(m.from_role, m.from));
    f.frame();
    ASSERT_EQ(focused_name(), m.from);
    describer().post_nav(m.command);
    f.frames(2);
    EXPECT_EQ(focused_name(), m.to) << "from " << m.from << " " << static_cast<int>(m.command);
  }
}

TEST_F(Described, TheCloseQuestionGivesTheFocusBackWhenTheWindowComesBack) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frames(2);
  describer().post_focus(id_of(Role::PushButton, "Acheter"));
  f.frame();
  f.request_close();
  f.frame();
  ASSERT_EQ(focused_name(), "Réduire dans la zone de notification");
  f.press(SDL_SCANCODE_RETURN);  // hidden to the tray
  ASSERT_EQ(f.platform.commands.back(), "invisible");
  f.frames(2);
  f.platform.set_visible(true);
  f.frames(3);
  EXPECT_EQ(focused_name(), "Acheter");
}

TEST_F(Described, AFrameThatSwitchesTheLanguageIsDescribedInOneLanguage) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frames(2);
  f.click(ImVec2(1250, 32));  // the flag
  f.frame();
  describer().post_click(id_of(Role::MenuItem, "English"));
  f.frame();  // the click is taken in the top bar, before the page is drawn
  EXPECT_TRUE(find(describer().last_frame(), Role::ListItem, "Disque : 12 Go")) << listing(describer().last_frame());
  f.frame();
  EXPECT_TRUE(find(describer().last_frame(), Role::ListItem, "Disk : 12 GB")) << listing(describer().last_frame());
}

TEST_F(Described, ALanguageChosenByAReaderGivesTheFocusBackAtOnce) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frames(2);
  describer().post_click(id_of(Role::PushButton, "Français"));
  f.frames(2);
  ASSERT_EQ(describer().last_frame().find(describer().last_frame().focused)->role, Role::MenuItem);
  describer().post_click(id_of(Role::MenuItem, "English"));
  // Each frame asks for the next at once until the focus is back where it
  // was before the pop-up (a click action moves no focus, as in GTK), named
  // in English.
  f.frame();
  for (int i = 0; i < 4 && f.platform.repaint_after == 0ns; ++i) f.frame();
  EXPECT_EQ(focused_name(), "Log in");
}

// ---- Controller and reader requests ------------------------------------------------

TEST_F(Described, ControllerCommandsActLikeTheirKeys) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frames(2);
  for (NavCommand c : {NavCommand::Next, NavCommand::Activate}) {
    describer().post_nav(c);
    f.frame();
  }
  EXPECT_TRUE(f.app->language_menu_open);
  f.frame();
  describer().post_nav(NavCommand::Cancel);  // B
  f.frame();
  EXPECT_FALSE(f.app->language_menu_open);
  // The d-pad: from the flag down to the game's tile, right to its action button.
  describer().post_nav(NavCommand::Down);
  f.frame();
  EXPECT_EQ(focused_name(), "Quillmarch");
  describer().post_nav(NavCommand::Right);
  f.frame();
  describer().post_nav(NavCommand::Activate);
  f.frame();
  EXPECT_EQ(f.app->status_message, "Acheter : Quillmarch (pas encore implémenté)");
}

TEST_F(Described, PostedClickActsOnTheNextFrameAndAsksForIt) {
  AppFixture f(false);
  describer().set_reader_attached(true);
  f.frame();
  describer().post_click(id_of(Role::PushButton, "Je refuse et quitte"));
  f.frame();
  EXPECT_EQ(f.platform.commands, std::vector<std::string>{"close"});
  EXPECT_EQ(f.platform.repaint_after, 0ns);

  // Reading the agreement to its end through a reader counts.
  describer().post_scroll(id_of(Role::Document, "Contrat de licence utilisateur final"), ScrollTo::End);
  f.frames(2);
  EXPECT_TRUE(f.app->eula_scrolled_to_end);
  describer().post_focus(id_of(Role::PushButton, "J'accepte"));
  f.frame();
  EXPECT_EQ(focused_name(), "J'accepte");
  EXPECT_FALSE(describer().focus_ring_visible());  // a reader's focus draws no ring
}

TEST_F(Described, ListenerSeesFocusChanges) {
  AppFixture f(false);
  describer().set_reader_attached(true);
  std::vector<std::pair<ImGuiID, ImGuiID>> changes;
  describer().set_frame_listener([&](const FrameDescription& now, const FrameDescription& before) {
    if (now.focused != before.focused) changes.emplace_back(before.focused, now.focused);
    EXPECT_EQ(now.fingerprint == before.fingerprint, now.focused == before.focused && now.locale == before.locale &&
                                                         now.widgets().size() == before.widgets().size());
  });
  f.frames(2);
  f.press(SDL_SCANCODE_TAB);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].first, 0u);  // the first focus, given as the gate opens
  EXPECT_EQ(changes[0].second, id_of(Role::Document, "Contrat de licence utilisateur final"));
  EXPECT_EQ(changes[1].second, id_of(Role::PushButton, "Je refuse et quitte"));
}

// ---- The focus ring ------------------------------------------------------------

TEST_F(Described, RingShowsOnlyForTheKeyboard) {
  AppFixture f(false);
  f.frame();
  const auto accent = to_straight(kAccent);
  auto rings = [&] {
    int n = 0;
    for (const Shape& s : f.ui.shapes()) n += s.colour == accent && s.window == "##Foreground";
    return n;
  };
  EXPECT_EQ(rings(), 0);
  f.press(SDL_SCANCODE_TAB);
  f.press(SDL_SCANCODE_TAB);
  f.press(SDL_SCANCODE_TAB);  // decline
  ASSERT_EQ(rings(), 1);
  const DialogLayout g = eula_gate_layout(ImVec2(0, 0), ImVec2(1280, 720)).dialog;
  // 2 px from the button, 2 px wide, plus the stroke's 1 px fringe.
  EXPECT_TRUE(drawn(f.ui, accent, ImVec2(g.left_min.x - 5, g.left_min.y - 5),
                    ImVec2(g.left_max.x + 5, g.left_max.y + 5), "##Foreground"));
  // The pointer in use: the ring goes, the focus stays.
  f.ui.move_to(ImVec2(10, 10));
  f.frame();
  f.ui.move_to(ImVec2(12, 10));
  f.frame();
  EXPECT_EQ(rings(), 0);
  EXPECT_NE(describer().focused(), 0u);
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

// A timed run that draws nothing leaves the window's picture, and so its
// description and the focus, as they were.
TEST_F(Described, RunThatDrawsNothingKeepsTheDescription) {
  AppFixture f(true);
  describer().set_reader_attached(true);
  f.frames(2);
  ASSERT_EQ(focused_name(), "Se connecter");
  const std::size_t widgets = describer().last_frame().widgets().size();
  f.platform.draws = false;
  f.frames(2);
  EXPECT_EQ(describer().last_frame().widgets().size(), widgets);
  EXPECT_EQ(focused_name(), "Se connecter");
  f.platform.draws = true;
  f.press(SDL_SCANCODE_TAB);
  EXPECT_EQ(focused_name(), "Français");
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

TEST_F(Described, TriggersPageTheEnglishAgreementToItsEnd) {
  // Pulled one per frame, or all between two frames (a quick hand, a slow
  // frame): every pull moves a page, none is lost.
  for (const bool one_per_frame : {true, false}) {
    SCOPED_TRACE(one_per_frame ? "one pull per frame" : "all pulls in one loop turn");
    AppFixture f(false);
    describer().set_reader_attached(true);
    f.app->language = Language::English;
    f.frames(2);
    for (int i = 0; i < 6; ++i) {
      describer().post_nav(NavCommand::PageDown);
      if (one_per_frame) f.frames(2);
    }
    f.frames(8);
    describer().post_nav(NavCommand::Down);
    f.frames(2);
    EXPECT_EQ(focused_name(), "I decline and quit");
  }
}

}  // namespace
}  // namespace orvane::testing
