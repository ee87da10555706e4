// Each screen speaks the language chosen, all of it: a text left out of one
// language's set would show the other language's words there.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/app_fixture.h"

namespace orvane::testing {
namespace {

// Every text the screens show in one language: the gate, the main view with
// the update banner and the status line, the language selector's tooltip,
// and the close question.
std::set<std::string> texts_shown(Language language) {
  std::set<std::string> shown;
  auto take = [&](const UiHarness& ui) {
    for (const Text& t : ui.texts()) shown.insert(t.text);
  };
  {
    AppFixture f(false);
    f.app->language = language;
    f.frame();
    take(f.ui);
  }
  AppFixture f(true);
  f.app->language = language;
  f.sender->send(UpdateAvailable{{"2.0.0", "https://example.com/get"}});
  f.frame();
  f.click(ImVec2(1148, 32));  // log in: the status line
  take(f.ui);
  f.ui.move_to(ImVec2(1250, 32));  // the flag: its tooltip
  f.frames(2);
  take(f.ui);
  f.request_close();
  take(f.ui);
  return shown;
}

TEST(Languages, EachScreenShowsOnlyTheChosenLanguagesWords) {
  const std::set<std::string> fr = texts_shown(Language::French);
  const std::set<std::string> en = texts_shown(Language::English);
  // Names, words both languages spell alike, and the game's processor and
  // graphics requirements, which the catalogue gives in one language only.
  const std::set<std::string> alike = {"Quillmarch",
                                       "Minimum",
                                       "Orvane Studio",
                                       "CPU : Quad-core 2.5 GHz",
                                       "CPU : Quad-core 3.5 GHz",
                                       "GPU : Vulkan/DX12 compatible, 2 VRAM",
                                       "GPU : Vulkan/DX12 compatible, 4 VRAM"};
  for (const std::string& text : en)
    EXPECT_TRUE(!fr.contains(text) || alike.contains(text)) << "'" << text << "' is shown in both languages";

  // A few that matter: typography (an ordinary space before the French
  // question mark, plain apostrophes) and the status line of each language.
  const std::string french[] = {
      "J'accepte", "Merci de lire et d'accepter la CLU avant de continuer.",
      std::string("Voulez-vous quitter complètement le launcher (et les jeux lancés depuis celui-ci), ou le réduire ") +
          "dans la zone de notification ?",
      "Se connecter (pas encore implémenté)", "Télécharger"};
  const std::string english[] = {
      "I accept", "Please read and accept the EULA before continuing.",
      std::string("Do you want to fully quit the launcher (and any games launched from it), or minimize it to the ") +
          "notification area?",
      "Log in (not implemented yet)", "Download"};
  for (const std::string& text : french) EXPECT_TRUE(fr.contains(text)) << "French: no '" << text << "'";
  for (const std::string& text : english) EXPECT_TRUE(en.contains(text)) << "English: no '" << text << "'";
}

}  // namespace
}  // namespace orvane::testing
