/* Loaded first into the launcher by an end-to-end test: every call to
   SDL_SetCursor (each one is a request to the display server) adds a line to
   the file named by ORVANE_CURSOR_LOG, then goes on to SDL. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct SDL_Cursor SDL_Cursor;
typedef void (*set_cursor_fn)(SDL_Cursor*);

void SDL_SetCursor(SDL_Cursor* cursor) {
  const char* log = getenv("ORVANE_CURSOR_LOG");
  FILE* file = log ? fopen(log, "a") : NULL;
  if (file) {
    fputs("set\n", file);
    fclose(file);
  }
  set_cursor_fn next = (set_cursor_fn)dlsym(RTLD_NEXT, "SDL_SetCursor");
  next(cursor);
}
