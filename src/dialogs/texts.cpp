/*
 * Holds the launcher's two fixed text tables and the few single words looked up by language.
 * build_text_set hands back one whole table, while the per-word functions pick one word each at
 * the place it is drawn. Every view points into a string literal, so the results stay valid for
 * the whole run, and nothing here allocates.
 */
#include "dialogs/texts.h"

#include "build_config.h"

namespace orvane {

namespace {

// The assistant and its vendor are build settings; the sentence around them is ours.
constexpr std::string_view kAiDisclosureEn =
    "AI-assisted development: this launcher was developed with the help of an AI assistant (" ORVANE_AI_ASSISTANT
    ", " ORVANE_AI_VENDOR ")";
// Both sentences splice the build macros in by adjacent-literal concatenation, so each macro has
// to expand to a string literal.
constexpr std::string_view kAiDisclosureFr =
    "Développement assisté par IA : ce launcher a été développé avec l'aide d'un assistant IA (" ORVANE_AI_ASSISTANT
    ", " ORVANE_AI_VENDOR ")";

// Designated initializers must follow TextSet's declaration order; a field left out would stay an
// empty view.
constexpr TextSet kFrench{
    .log_in = "Se connecter",
    .installed_version = "Version installée",
    .minimum = "Minimum",
    .recommended = "Recommandé",
    .disk = "Disque",
    .not_implemented = "(pas encore implémenté)",
    .ai_disclosure = kAiDisclosureFr,
    .eula_title = "Contrat de licence utilisateur final",
    .eula_prompt = "Merci de lire et d'accepter la CLU avant de continuer.",
    .accept_button = "J'accepte",
    .decline_button = "Je refuse et quitte",
    .close_title = "Fermer la fenêtre",
    .close_question =
        "Voulez-vous quitter complètement le launcher (et les jeux lancés depuis celui-ci), ou le réduire "
        "dans la zone de notification ?",
    .minimize_button = "Réduire dans la zone de notification",
    .quit_button = "Quitter complètement",
    .update_available = "Une nouvelle version du launcher est disponible",
    .download_button = "Télécharger",
};

constexpr TextSet kEnglish{
    .log_in = "Log in",
    .installed_version = "Installed version",
    .minimum = "Minimum",
    .recommended = "Recommended",
    .disk = "Disk",
    .not_implemented = "(not implemented yet)",
    .ai_disclosure = kAiDisclosureEn,
    .eula_title = "End User License Agreement",
    .eula_prompt = "Please read and accept the EULA before continuing.",
    .accept_button = "I accept",
    .decline_button = "I decline and quit",
    .close_title = "Close window",
    .close_question =
        "Do you want to fully quit the launcher (and any games launched from it), or minimize it to the "
        "notification area?",
    .minimize_button = "Minimize to notification area",
    .quit_button = "Quit completely",
    .update_available = "A new launcher version is available",
    .download_button = "Download",
};

// Any flag other than French yields the English text, so English is the fallback.
constexpr std::string_view pick(Language language, std::string_view french, std::string_view english) {
  return language == Language::French ? french : english;
}

}  // namespace

// Returns a copy of the table whose views still point at the literals, not into this copy.
TextSet build_text_set(Language language) { return language == Language::French ? kFrench : kEnglish; }

std::string_view action_buy(Language l) { return pick(l, "Acheter", "Buy"); }
std::string_view action_install(Language l) { return pick(l, "Installer", "Install"); }
std::string_view action_play(Language l) { return pick(l, "Jouer", "Play"); }
// French uses "Go" for gigabytes; requirement lines append this after the number.
std::string_view memory_unit(Language l) { return pick(l, "Go", "GB"); }
std::string_view language_name(Language l) { return pick(l, "Français", "English"); }

}  // namespace orvane
