/* The rectangle packer and the TrueType reader that Dear ImGui's font atlas
 * calls, compiled once from the stb headers of libstb-dev (the same code
 * Debian's libstb carries), so that the program needs no shared libstb. */
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
