#pragma once
/// The render context: the one device-neutral view of the device, its window and its frame. The process
/// has one current context, `corelib::context` (null until WRenderContext.create makes the static
/// `corelib::d3d11context` current). The base owns the window and its events, the display-mode
/// bookkeeping, the focus state, the render-bundle list and stack with a viewport per level, the
/// transforms and the shader defines; the device implementation (`D3D11context`) implements the virtual
/// operations below.
///
/// Lifecycle: initStartUp (start-up mode, start-up event) -> create (window, device, swap chain) ->
/// created (managers, every device-resource holder restored, screen bundle) -> frames (PrePreRenders,
/// drawing, PostRenders, SwapBuffers) -> destroy (every holder released, window and device gone). create
/// and destroy may follow each other any number of times in one process.
///
/// Everything runs on the render thread, the thread that made the window; the window's events are handled
/// inside loopMsgs (a resize may happen there).
///
/// Virtual operations in slot order. The base bodies are those the base itself has; the device context
/// implements the rest. [seam: VR output] is filled by the headset layer's owner.

#include "context/ContextMode.h"
#include "context/HalFormat.h"
#include "core/Array.h"
#include "core/Event.h"
#include "core/String.h"

#include <cstdint>
#include <memory>

namespace corelib {

class I_RenderBundle;
class RenderWindow;
struct MatRenderState_t;
class I_RSData;
class QueuedMaterial;

/// The vertex of the immediate drawing and the draw buckets (32 bytes): colour red in the lowest byte;
/// normal and size written by sprites only.
struct ImmediateVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    int16_t normal[3];
    uint16_t size;  ///< 8.8 fixed point
};
static_assert(sizeof(ImmediateVertex) == 32);

/// One sprite of `Context::drawPushSprites`: what `drawPushSprite` takes, with the five colours given.
struct PushedSprite {
    float x, y, z;
    float w, h;  ///< half sizes
    float angle;  ///< radians
    float uMin, vMin, uMax, vMax;
    uint32_t colours[5];  ///< the centre's, then the four corners'
};

/// Bits of `loopMsgs`'s result.
enum WindowEventBits : int {
    kWindowClose = 4,
    kWindowSized = 8,
    kWindowMoved = 16,
    kWindowFocus = 32,
};

/// The size state the window procedure keeps.
enum SizeState : int { kSizeNormal = 0, kSizeMaximised = 1, kSizeMinimised = 2 };

/// What a window event means to the context (the messages of the window procedure).
enum class WindowMessage {
    Move,
    SizeRestored,
    SizeMinimised,
    SizeMaximised,
    Activate,      ///< wParam: focus gained (1) or lost (0)
    SetFocus,
    KillFocus,
    ActivateApp,   ///< wParam: activated (1) or deactivated (0)
    Close,
    Paint,
};

class Context {
public:
    /// Window positions below this, both of them, centre the window.
    static constexpr int kCentreBelow = -1000;
    static constexpr int kCapabilityCount = 37;
    static constexpr int kFrameCycleQuery = 35;
    static constexpr const char* kWindowClassName = "Z7DornelRenderWndClass";

    Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // ---- virtual operations, slot order -------------------------------------------------------------------
    virtual int getRenderType() = 0;                                                          // 0
    virtual void enumAdapters() {}                                                            // 1
    virtual bool enumDisplayMode(int index, ContextMode* out) { return getMode(index, out) != 0; }  // 2
    /// The creation failure as text, null on success.
    virtual const char* create(const char16_t* title, ContextMode* mode, ContextCaps* caps, int left,
                               int top) = 0;                                                  // 3
    virtual void created(const char* const* splashImages, int count) = 0;                     // 4
    virtual void createdNoSplash() = 0;                                                       // 5
    virtual void destroy(bool restoreMode) = 0;                                               // 6
    virtual int SwapBuffers() = 0;                                                            // 7
    virtual void FinishedDrawing() = 0;                                                       // 8
    virtual bool Resize() { return false; }                                                   // 9
    virtual void clear(bool color, float r, float g, float b, float a, bool depth, float z,
                       bool stencil) = 0;                                                     // 10
    virtual void clearRectangle(float x, float y, float width, float height, bool color, float r, float g,
                                float b, float a, bool depth, float z, bool stencil) = 0;     // 11
    virtual void PrePreRenders() = 0;                                                         // 12
    virtual void PostPreRenders() = 0;                                                        // 13
    virtual void PostRenders() = 0;                                                           // 14
    virtual void renderPrepareStates() = 0;                                                   // 15
    virtual void renderClearStates() = 0;                                                     // 16
    virtual bool isDepthRangeZeroToOne() = 0;                                                 // 17
    virtual uint32_t colorNative(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {                // 18
        return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    virtual int CheckSupport(int query) = 0;                                                  // 19
    virtual unsigned getMultisampleQuality(unsigned samples) = 0;                             // 20
    /// The bound colour target as width x height pixels of blue, green, red, alpha bytes, top row first,
    /// rows packed; any colour format is converted to 8 bits a channel.
    virtual void readRenderTarget(unsigned width, unsigned height, void* dest) = 0;           // 21
    virtual void reserved22() = 0;                                                            // 22
    virtual void reserved23() = 0;                                                            // 23
    virtual void setScissorTest(bool enable) { setRenderState(174, enable ? 1u : 0u); }      // 24
    virtual void flushCommands() {}                                                           // 25
    /// An occlusion query owned by the caller until releaseQuery; its result is the exact sample count.
    virtual void* createQuery() { return nullptr; }                                           // 26
    virtual void beginQuery(void* query) {}                                                   // 27
    virtual void endQuery(void* query) {}                                                     // 28
    virtual bool isQueryReady(void* query) { return false; }                                  // 29
    virtual uint64_t getQueryResult(void* query) { return 0; }                                // 30
    virtual void releaseQuery(void* query) {}                                                 // 31
    virtual void reserved32() {}                                                              // 32
    virtual void setFullscreen(bool fullScreen) {}                                            // 33
    /// A new render bundle of that name, owned by the caller (not listed: see addRenderBundle).
    virtual I_RenderBundle* createRenderBundle(const char* name) = 0;                         // 34
    /// Builds, lists and pushes the screen bundle "<screen>"; the argument is not used.
    virtual void createScreenBundle(const ContextMode* unused) = 0;                           // 35
    /// The render-state value table: ids 0..254 (others are fatal), values stored, not applied; 195 (depth
    /// bias) is stored scaled by 2^-24. createStateBlock: a state block the caller owns.
    virtual void setRenderState(int id, unsigned value) = 0;                                  // 36
    virtual unsigned getRenderState(int id) = 0;                                              // 37
    virtual I_RSData* createStateBlock(const MatRenderState_t* state) { return nullptr; }     // 38
    virtual void applyViewport(const ViewportRecord* viewport) = 0;                           // 39
    virtual void releaseDeviceObjects() = 0;                                                  // 40
    /// [seam: VR output]
    virtual bool isVRActive() = 0;                                                            // 41
    virtual void submitVRFrame(unsigned step) = 0;                                            // 42
    virtual int getVRRenderWidth() = 0;                                                       // 43
    virtual int getVRRenderHeight() = 0;                                                      // 44

    // ---- start-up and display modes ------------------------------------------------------------------------
    /// Reads the desktop mode into the start-up mode and raises the start-up event.
    static void initStartUp();
    static void getStartupMode(ContextMode* out);
    /// Windowed preset or full-screen mode `index`; 0 when there is none.
    static int getMode(int index, ContextMode* out);
    bool changeDisplayMode(ContextMode* mode);

    // ---- window --------------------------------------------------------------------------------------------
    /// The window events since the last call (WindowEventBits); 4 without a window. With peek, the waiting
    /// events of the thread are delivered first. When the mode reports closing (bEnableClose), the first call
    /// lets SIGINT and SIGTERM become a close request too, reported by the next call (see takeStopSignal).
    int loopMsgs(bool peek);
    void setWindowPos(int left, int top);
    void getWindowPos(int* left, int* top);
    void setWindowTitle(const char16_t* title);
    bool hasWindowHandle() const { return m_window != nullptr; }
    /// The window handle: the render window object (its platform window, when there is a display).
    RenderWindow* getWindowHandle() const { return m_window.get(); }
    int isCreated() const { return m_created; }
    int isFocused() const;
    bool isRealFocus() const { return m_realFocus; }
    void setRealFocus(bool focus) { m_realFocus = focus; }
    bool IsWireFrame() { return getRenderState(8) == 2; }
    void setWindowIcons();
    /// The window procedure of the class: a message for the current context's window goes to its
    /// windowMessage; others are left to the window system.
    static void RenderWndProc(RenderWindow* window, WindowMessage message, int wParam);
    /// What the context does with one message of its window.
    void windowMessage(WindowMessage message, int wParam);

    // ---- state read by the device layer ----------------------------------------------------------------------
    int stereoEye = 0;  ///< the eye being drawn (0 left, 1 right, 2 centre, 3 both to the headset), set at frame begin
    uint32_t colorRGBA(float r, float g, float b, float a);
    int getNativeFormat(HALFORMAT format) const;
    int getFrameSlot();
    const ContextMode& mode() const { return m_mode; }
    ContextMode& mode() { return m_mode; }
    const ContextCaps& caps() const { return m_caps; }
    int adapterMemoryMiB() const { return m_adapterMemoryMiB; }
    event<void>& resizeEvent() { return m_resizeEvent; }
    const ShaderMacros& getShaderMacros() const { return m_currentDefines; }

    // ---- transforms and global shader defines ------------------------------------------------------------------
    /// Stores the 16 floats (row-vector convention) unless they equal the stored ones bit for bit, and then
    /// refreshes the transform-derived shader constants.
    void SetTransform(HALTRANSFORMSTATETYPE type, const void* matrix);
    void GetTransform(HALTRANSFORMSTATETYPE type, void* matrix) const;
    /// Appends a define to the global list (no duplicate check) and rebuilds the current defines.
    void addShaderDefine(const String_<char, 32>& define);
    /// Removes the first define that contains the text, if any, and rebuilds the current defines.
    void removeShaderDefine(const String_<char, 32>& text);

    // ---- render bundles --------------------------------------------------------------------------------------
    /// Pushes a bundle (applied and marked cleared); the new level's viewport is the previous level's when
    /// the sizes agree, else the whole bundle. The previous top, or null.
    I_RenderBundle* pushRenderBundle(I_RenderBundle* bundle);
    /// Pops the top bundle; the screen bundle at the bottom is never popped (fatal "Can't pop the screen
    /// bundle").
    I_RenderBundle* popRenderBundle();
    I_RenderBundle* getCurrentRenderBundle() const;
    I_RenderBundle* findRenderBundle(const char* name) const;
    I_RenderBundle* addRenderBundle(I_RenderBundle* bundle);
    /// Unlists and deletes a bundle; null is ignored, an unlisted one is fatal "Deleting unknown RB".
    void releaseRenderBundle(I_RenderBundle* bundle);
    /// A listed bundle with a colour texture "$$<name>_CLR" and a depth texture "$$<name>_DS" (each when asked
    /// for), made through the texture manager at the size shrunk by the render-target quality setting unless
    /// usage holds 0x8000 (never below 1 x 1); fatal "RB check failed" when the two do not form a bundle.
    /// options are not used by this device.
    I_RenderBundle* createRenderBundlePair(const char* name, uint32_t usage, uint64_t options, int width, int height,
                                           HALFORMAT colourFormat, bool withDepth, HALFORMAT depthFormat,
                                           bool withColour);
    /// Releases the bundle and one reference of each of its two textures; *bundle becomes null.
    void releaseRenderBundlePair(I_RenderBundle** bundle);
    I_RenderBundle* screenBundle() const { return m_screenBundle; }
    unsigned bundleStackDepth() const { return m_bundleStack.count; }
    unsigned bundleCount() const { return m_bundles.count; }
    void setViewport(const ViewportRecord* viewport);
    const ViewportRecord& getViewport() const { return m_viewport; }

    // ---- immediate drawing ------------------------------------------------------------------------------------
    /// How immediate positions are transformed: -1 not at all, 0 by the camera's world view matrix, any
    /// other value by the stored view transform (the camera's render-origin view).
    enum DRAW_MODE : int { kDrawNone = -1, kDrawWorldView = 0, kDrawRenderView = 1 };
    static constexpr int kScratchVertices = 20000;
    /// The shared scratch array of kScratchVertices vertices (not initialised between uses).
    static ImmediateVertex* scratchVertices();
    /// Queues triangles of count vertices in the bucket of the material's current pass (nothing for buckets
    /// 1 and 6). A material without a pass, or a bucket that refuses the batch, draws nothing and warns;
    /// an index at or beyond count is fatal before anything is queued.
    static void batchTriangles(QueuedMaterial* material, int mode, const ImmediateVertex* vertices, int count,
                               const uint16_t* indices, int triangles);
    /// A screen-space tile: two triangles of four corners at depth z.
    static void drawTile(float x, float y, float dx, float dy, float z, QueuedMaterial* material, uint32_t colour,
                         float u, float v, float du, float dv);
    /// Vertices of five floats (x, y, z, u, v); the colour of vertex i is colours[2 i].
    static void drawTriangleList2(QueuedMaterial* material, int mode, const float* xyzuv, const uint32_t* colours,
                                  int count, const uint16_t* indices, int triangles);
    /// One-pixel lines into bucket 2 (a material whose pass draws elsewhere is fatal): pairs, a strip
    /// (bit 0x2) or a closed loop (bit 0x4). The width is not used.
    static void drawLines(QueuedMaterial* material, int mode, const float* xyz, int count, float width,
                          uint32_t colour, int lineMode);
    /// Remembers the sprite mode and material (the bucket is the material pass's) and the first two rows of
    /// the camera's world view matrix.
    static void drawBeginSprites(int mode, QueuedMaterial* material);
    /// One sprite of half sizes w and h turned by angle (radians): a centre and four corners in the sprite
    /// bucket. Mode 0 is relative to the camera; a negative w with a mode other than -1 lies in the world's
    /// horizontal plane. colours, when given, holds the centre's and the four corners' colours. extra is
    /// not used.
    static void drawPushSprite(float x, float y, float z, float w, float h, uint32_t colour, float angle,
                               float uMin, float vMin, float uMax, float vMax, const void* extra,
                               const uint32_t* colours);
    /// The sprites in their order, queued as that many calls of `drawPushSprite` would queue them (the same
    /// vertices, records and counts; a pending offset goes to the first), with the view read once for all.
    static void drawPushSprites(const PushedSprite* sprites, int count);
    /// A long run of sprites written by several threads at once into one batch of the sprite bucket, opened
    /// for `capacity` sprites (render thread). `writeSharedSprite` fills one slot (any thread, each slot by one
    /// thread); `moveSharedSprites` moves filled slots down over unfilled ones; `closeSharedSprites` (render
    /// thread) keeps slots 0 to count - 1, queues their records in slot order and counts them. The queue then
    /// holds what `drawPushSprites` over the same sprites in slot order gives: the same vertices, records,
    /// keys and count. Opening refuses (false, nothing queued, nothing warned) where that push would warn, no
    /// context is made, or a sprite offset is pending; the caller then pushes the sprites itself.
    static bool openSharedSprites(int capacity);
    static void writeSharedSprite(const PushedSprite& sprite, int slot);
    static void moveSharedSprites(int from, int to, int count);
    static void closeSharedSprites(int count);
    /// The offset a particle system sets for the next sprite: a validity mark (valid when not above 9998,
    /// used once) and a distance along the sprite's angle.
    static float pendingSpriteOffset[3];
    /// Draws buckets 6, 0, 1, 2, 3, 4 and empties all seven (bucket 5 is dropped).
    static void renderFlush();

    // ---- device objects ---------------------------------------------------------------------------------------
    void releaseBaseDeviceObjects();
    void restoreBaseDeviceObjects();

protected:
    ~Context();

    /// Empties the bundle and viewport stacks and deletes the screen bundle.
    void dropScreenBundle();
    /// Refreshes the viewport constants of the shaders (through the shader layer's hook).
    void refreshViewportConstants();
    /// The current defines: the base record with every global define appended to each stage.
    void rebuildDefines();
    void storeWindowRectangle();
    void resizeFromWindow();
    /// Delivers the window's waiting events to the window procedure.
    void dispatchWindowEvents();
    /// kWindowClose when SIGINT or SIGTERM asked the process to stop since the last call, else 0. Only for a mode
    /// that reports closing: its first call arms the signals (until destroy), so that a host that never reads its
    /// events keeps their default action. The first signal is the request; a second ends the process at once.
    int takeStopSignal();
    /// Paints the whole client area black, for a window whose context is not created (yet, or while it
    /// resizes); nothing without a device.
    virtual void paintBlack() {}

    event<void> m_resizeEvent;
    ContextMode m_mode;
    ContextCaps m_caps;
    int m_adapterMemoryMiB = 0;
    int m_capabilities[kCapabilityCount] = {};
    int m_modeInitialised = 0;
    uint32_t m_windowStyle = 0;
    std::unique_ptr<RenderWindow> m_window;
    int m_windowRect[4] = {};  ///< left, top, right, bottom
    int m_created = 0;
    int m_focus = 0;
    int m_windowEvents = 0;
    bool m_realFocus = false;
    bool m_resizePending = false;  ///< a size change skipped for lack of focus
    float m_defaultMaxAnisotropy = 16.0f;
    ShaderMacros m_baseDefines;
    ShaderMacros m_currentDefines;
    ArrayDynamic<String_<char, 32>> m_globalDefines;
    I_RenderBundle* m_screenBundle = nullptr;
    float m_transforms[HALTS_COUNT][16] = {};
    ArrayDynamic<I_RenderBundle*> m_bundles;
    ArrayDynamic<I_RenderBundle*> m_bundleStack;
    ArrayDynamic<ViewportRecord> m_viewportStack;
    ViewportRecord m_viewport;
    int m_nativeFormats[kHalFormatCount] = {};
    int m_frameSlotMode = 0;
    int m_frameSlot = 0;
};

/// The current context, null until the host creates one.
extern Context* context;
/// Whether there is a current context.
bool useRender();
/// The frame counter, raised by every presented frame.
extern int32_t g_frameCounter;

}  // namespace corelib
