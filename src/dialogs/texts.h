#pragma once
// Every language-dependent text of the window, in French and English.
#include <string_view>

namespace orvane {

enum class Language : unsigned char { French = 0, English = 1 };

// The texts of one frame: constant strings picked by the language flag.
// Building it copies no characters and allocates nothing.
struct TextSet {
  std::string_view log_in;
  std::string_view installed_version;
  std::string_view minimum;
  std::string_view recommended;
  std::string_view disk;
  std::string_view not_implemented;
  std::string_view ai_disclosure;
  std::string_view eula_title;
  std::string_view eula_prompt;
  std::string_view accept_button;
  std::string_view decline_button;
  std::string_view close_title;
  std::string_view close_question;
  std::string_view minimize_button;
  std::string_view quit_button;
  std::string_view update_available;
  std::string_view download_button;
};

TextSet build_text_set(Language language);

// Texts chosen from the flag where they are drawn.
std::string_view action_buy(Language language);
std::string_view action_install(Language language);
std::string_view action_play(Language language);
std::string_view memory_unit(Language language);
std::string_view language_name(Language language);

}  // namespace orvane
