/*
 * Declares C-linkage entry points so that native tests can call them directly, covering error
 * state, window and frame control, landscape, sky, camera, weather and text. C linkage leaves
 * parameter and return types out of the symbol name, so a declaration that drifts from its
 * definition can still link and then misbehave at run time. Change both sides together.
 */
#pragma once
/// The engine's flat exports that the native flight tests (the soak, the sample-flight scenes) drive as the
/// managed host would, declared once.

#include <cstdint>

extern "C" {
void Bridge_Attach();
// Returns a pointer that must be dereferenced: expectNoBridgeError takes a nonzero value as a
// pending error, reads the message and then calls Bridge_Clear.
const int* Bridge_ErrorFlag();
const char* Bridge_ErrorMessage();
void Bridge_Clear();
void GObj_Init();
void CoreDLL_SetLogLevel(int level);
void TimeCurrent_Set(double game, double real);
void WCfgCore_Init();
int WCfgCore_SliderCount();
void* WCfgCore_Slider(int index);
void WRenderContext_InitStartUp();
// The title is UTF-16 text, while mode and caps are pointers to non-const integers, so the callee
// is able to write through them.
const char* WRenderContext_Create(const char16_t* title, int32_t* mode, int32_t* caps, int left, int top);
void WRenderContext_Created(const uint8_t* paths, int length, int count);
void WRenderContext_Destroy(bool restoreMode);
int WRenderContext_IsCreated();
int WRenderContext_LoopMsgs(bool peek);
void WRenderContext_FrameHook(int slot);
void WRenderContext_Clear(bool color, float r, float g, float b, float a, bool depth, float z, bool stencil);
bool WRenderContext_Resize(int32_t* mode);
void WRenderContext_GetCurrentMode(int32_t* mode);
int WRenderContext_SwapBuffers();
int WLandscape_cLoadMap(const char* mapIni);
void WLandscape_cUnLoadMap();
void WLandscape_cPreRender();
float WLandscape_cHQ(float x, float y);
bool WHDR_isExist();
void WHDR_begin(float r, float g, float b);
void WHDR_end(bool mirror);
void WHDR_sky_recompute();
void WSun_UpdateAstronomic(double latitude, double longitude, int year, int month, int day, float hours,
                           float* state);
void WCamera_SetIndex(int index);
bool WCamera_SetViewportCrop(double aspect, int windowW, int windowH, int renderX, int renderY, int renderW,
                             int renderH, int cropX, int cropY, int cropW, int cropH, float minZ, float maxZ);
void WCamera_SetFOV(double fov, double zNear, double zFar);
void WCamera_SetOrtho2D(double left, double right, double bottom, double top, double zNear, double zFar);
// Position is in double precision but the two direction arguments are float, so the three arrays
// cannot share one element type.
void WCamera_SetCameraPos(const double* position, const float* nose, const float* up);
// The handle is untyped, so the compiler cannot catch a wrong pointer passed as the weather
// argument of the calls below.
void* WWeather_GetIWeather();
int WWeather_cloudsLoad(void* weather, int type, int height);
void WWeather_cloudsDestroy(void* weather);
bool WWeather_spritefogLoad(void* weather);
// Takes the name as bytes, unlike RenderWorld_AddText, whose text is made of 16-bit units.
void* TTFont_Get(const uint8_t* name);
void GObj_Unlink(void* obj);
void RenderWorld_ClearDynamic();
void RenderWorld_Render(bool mirror, bool enableDrawLand, bool enableDrawStatic);
void RenderWorld_AddText(void* font, uint32_t colour, float x, float y, float z, const char16_t* text);
}
