#pragma once

// Store-page pitch of Quillmarch, shown in the game's detail view of the
// library. One string per language: five paragraphs separated by a blank line,
// no trailing line feed. The file is UTF-8 and the literals contain UTF-8 bytes.

namespace orvane {

inline constexpr const char QUILLMARCH_DESCRIPTION_FR[] =
    "Quillmarch est une aventure tactique de fantasy où chaque mot écrit peut lever une armée — ou la "
    "briser.\n"
    "\n"
    "Au royaume de Vellmoor, la dernière plume enchantée a été dérobée, et l'encre qui scelle les anciens "
    "serments s'efface jour après jour.\n"
    "\n"
    "Vous incarnez Maelis, jeune scribe des archives à la tête d'une compagnie en haillons dans les Confins "
    "de Cendre. Avec elle marchent Odran, chevalier las lié par un serment oublié, et Pip, un corbeau "
    "messager à la langue acérée.\n"
    "\n"
    "Tracez chaque journée de votre marche sur une carte vivante, entre forêts brûlées et cols enneigés, "
    "rédigez des édits qui transforment le champ de bataille et choisissez les promesses à tenir. Chaque "
    "serment rompu laisse sa marque.\n"
    "\n"
    "Atteignez la tour du Gardien de l'Encre avant la dernière page et choisissez le destin de Vellmoor.";

inline constexpr const char QUILLMARCH_DESCRIPTION_EN[] =
    "Quillmarch is a tactical fantasy adventure where every word written can raise an army — or break "
    "one.\n"
    "\n"
    "In the kingdom of Vellmoor, the last enchanted quill has been stolen, and the ink that binds the old "
    "oaths is slowly fading away.\n"
    "\n"
    "You play Maelis, a young archive scribe who suddenly finds herself leading a ragged company across "
    "the Ashen Reaches. At her side march Odran, a weary old knight bound by a forgotten oath, and Pip, a "
    "sharp-tongued messenger raven.\n"
    "\n"
    "Plan each day's march on a living map across burnt forests and snowy peaks, write edicts that reshape "
    "the battlefield, and choose which promises to keep. Every broken vow leaves its mark.\n"
    "\n"
    "Reach the Inkwarden's tower before the final page falls, and choose the fate that Vellmoor deserves in the "
    "end.";

}  // namespace orvane
