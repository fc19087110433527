#pragma once
// Every call that talks to the display once the window is open, in C.
//
// Losing the X display (the server ends, the connection breaks) ends the run
// as SIGTERM does, with its outputs completed; Xlib's own handler would exit
// the process on the spot. Once Xlib has found the connection lost, its calls
// return empty results that SDL does not always check (a property event
// being handled as the server shuts down reads a null atom name), so the
// call into SDL that found it lost is left at once, by a jump from Xlib's
// exit handler, and the display is never touched again. The calls and the
// jump live in display_calls.c, so that the jump crosses only C frames (its
// own, SDL's and Xlib's): events are handed back in the caller's array and
// handled after the call, and pictures are drawn into memory before it.
//
// Each call does nothing once the display is lost and then says so (-1).
#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

#ifdef __cplusplus
extern "C" {
#endif

// What the window is opened with.
typedef struct DisplayWindowPlan {
  int width, height;                // its first size
  int minimumWidth, minimumHeight;  // the smallest the user can make it
  const uint32_t* iconPixels;       // ARGB, iconSize a side; none when null
  int iconSize;
  int textWidth, textHeight;          // the text mode's picture
  int graphicsWidth, graphicsHeight;  // the graphics mode's picture
} DisplayWindowPlan;

// The open window and what draws into it.
typedef struct DisplayWindow {
  struct SDL_Window* window;
  struct SDL_Renderer* renderer;
  struct SDL_Texture* textTexture;
  struct SDL_Texture* graphicsTexture;
  struct SDL_Texture* scaled;  // a picture smoothed in memory to its area's size
  int scaledWidth, scaledHeight;
  int connectionFd;  // the X server's socket, to wait on; -1 when there is none to see
  int refreshRate;   // Hz; 0 when unknown
} DisplayWindow;

// One picture to show: `pixels` (0xRRGGBB, `width` a row) goes into the
// area (x, y, width, height) of the window. A picture of the area's own size
// (`scaled`: smoothed in memory) is shown as it is; another goes to the text
// or the graphics texture and is enlarged by nearest neighbour.
typedef struct DisplayFrame {
  const uint32_t* pixels;
  bool text;
  bool scaled;
  int width, height;
  int areaX, areaY, areaWidth, areaHeight;
} DisplayFrame;

// Opens the window, starts watching its display and starts text input.
// 0, or -1 when the window cannot be had (SDL_GetError says why, unless the
// display was lost); what was opened stays in `window`, for displayCloseWindow.
int displayOpenWindow(DisplayWindow* window, const DisplayWindowPlan* plan);
// Whether the display has gone away.
bool displayLost(void);
// Takes up to `capacity` events; their count.
int displayPumpEvents(union SDL_Event* events, int capacity);
// Waits up to `timeoutMs` (-1: for ever) for one event: 1 when it came, 0 when none did.
int displayWaitEvent(union SDL_Event* event, int timeoutMs);
// The size, in pixels, of what the window shows: 0.
int displayOutputSize(const DisplayWindow* window, int* width, int* height);
// Shows `frame`: 0.
int displayPresent(DisplayWindow* window, const DisplayFrame* frame);
// 0.
int displaySetFullScreen(const DisplayWindow* window, bool fullScreen);
// Sets the window's title (UTF-8): 0.
int displaySetTitle(const DisplayWindow* window, const char* title);
// Shows a message box (SDL_MESSAGEBOX_ERROR or _WARNING in `flags`) over
// the window, or alone when `window` is null, until the user closes it: 0,
// or -1 when it cannot be shown.
int displayShowMessage(const DisplayWindow* window, uint32_t flags, const char* title, const char* text);
// Closes what is open of the window; with the display gone, only forgets it.
void displayCloseWindow(DisplayWindow* window);
// Ends SDL, unless the display is gone: closing it would only fail again.
void displayQuit(void);

#ifdef __cplusplus
}
#endif
