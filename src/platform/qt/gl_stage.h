#pragma once
// The stage drawn through OpenGL: the 800 x 600 frame is a texture that the graphics card scales
// to the window, so presenting a frame costs the upload of the rows that changed, whatever the
// window's size. Used where the desktop offers OpenGL; the paint box's own painting is the
// fallback (and what offscreen tests see).
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <memory>

namespace glomix {

class GlStage : public QOpenGLWidget, protected QOpenGLFunctions {
  Q_OBJECT
 public:
  // `frame` is the 800 x 600 BGR picture the paint box keeps; it must outlive this widget.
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

// True when the desktop can give the window an OpenGL context (never on the offscreen platform,
// nor with GLOMIX_SOFTWARE_PRESENT=1 in the environment).
bool OpenGlPresentAvailable();

}  // namespace glomix
