#pragma once
// The stage drawn through OpenGL: the 800 x 600 frame is a texture that the graphics card scales
// to the window, so presenting a frame costs the upload of the rows that changed, whatever the
// window's size. Used where the desktop offers OpenGL on a graphics card; the paint box's own
// painting is the fallback (and what offscreen tests see).
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <filesystem>
#include <memory>
#include <string_view>

namespace glomix {

class GlStage : public QOpenGLWidget, protected QOpenGLFunctions {
  Q_OBJECT
 public:
  // `frame` is the 800 x 600 BGR picture the paint box shows; it must outlive this widget.
  GlStage(const QImage& frame, QWidget* parent);
  ~GlStage() override;
  // Rows first..last (inclusive) of the frame changed; they are uploaded at the next paint.
  void MarkRows(int first, int last);
  // Where the stage lies in the widget (logical pixels).
  void SetStageArea(const QRect& area) { area_ = area; }
  bool Failed() const { return failed_; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  const QImage& frame_;
  QRect area_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  GLuint texture_ = 0;
  int dirtyFirst_ = 0, dirtyLast_ = -1;
  bool failed_ = false;
};

// Which present path the person running the program asked for: GLOMIX_SOFTWARE_PRESENT=1 paints
// in software, GLOMIX_OPENGL_PRESENT=1 takes OpenGL even from a software rasterizer (for tests and
// measurements); neither leaves the choice to the renderer.
enum class PresentRequest { Auto, Software, OpenGl };
PresentRequest PresentRequestFromEnvironment();

// True when `renderer` (OpenGL's GL_RENDERER text) names a rasterizer that runs on the CPU. Such
// a renderer draws each frame of the scaled stage on the processor, which costs far more than
// painting the changed rows with QPainter: a virtual display, a remote desktop, a machine whose
// graphics driver does not work. An empty name counts as software.
bool IsSoftwareRenderer(std::string_view renderer);
// The stage is drawn through OpenGL on a graphics card only, unless asked otherwise.
bool PresentWithOpenGl(PresentRequest request, std::string_view renderer);

// True when the machine shows a device a graphics driver could draw with: a node in `devFolder`/dri,
// NVIDIA's own node or the virtual GPU of a Windows host. Without one every OpenGL context is a
// software rasterizer, so the window does not make one just to ask: that costs about 100 ms before
// the first frame. Away from Linux the answer is always true (the context is asked).
bool GraphicsDevicePresent(const std::filesystem::path& devFolder = "/dev");

// True when the window should draw its stage through OpenGL: the desktop gives an OpenGL context
// (never on the offscreen platform, nor without a graphics device unless OpenGL is asked for) and
// PresentWithOpenGl agrees with its renderer.
bool OpenGlPresentAvailable();

}  // namespace glomix
