/*
 * Shows the frame through OpenGL and decides whether to. GlStage keeps the whole frame in one
 * texture, created in initializeGL. paintGL uploads only the band of rows that MarkRows gathered
 * since the last paint, then draws one textured quad scaled into the stage area. The free
 * functions choose the present path from environment variables, the presence of a graphics device
 * node, and the renderer name reported by a throwaway context.
 */
#include "platform/qt/gl_stage.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

namespace glomix {
namespace {

constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 texel;
varying vec2 v;
void main() {
  v = texel;
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The frame's bytes are blue, green, red; uploaded as RGB they come out swapped, so the shader
// puts them back.
constexpr const char* kFragmentShader = R"(
uniform sampler2D frame;
varying vec2 v;
void main() {
  gl_FragColor = vec4(texture2D(frame, v).bgr, 1.0);
}
)";

}  // namespace

GlStage::GlStage(const QImage& frame, QWidget* parent) : QOpenGLWidget(parent), frame_(frame) {
  setAttribute(Qt::WA_TransparentForMouseEvents);  // the paint box under it takes the mouse
  MarkRows(0, frame.height() - 1);
}

GlStage::~GlStage() {
  // GL calls act on the current context, so it is made current before deleting; nothing is done if
  // no texture was made or the context is gone.
  if (texture_ && context()) {
    makeCurrent();
    glDeleteTextures(1, &texture_);
    doneCurrent();
  }
}

void GlStage::MarkRows(int first, int last) {
  // Rows are clamped to the frame: MarkRows(-5, 700) on a 600-row frame marks 0..599. A range that
  // is inverted or wholly outside marks nothing.
  first = std::max(first, 0);
  last = std::min(last, frame_.height() - 1);
  if (first > last) return;
  // A band with last below first (0, -1) is empty. Otherwise the two are joined into one span:
  // marking 10..20 and then 100..110 gives 10..110, so the rows between are uploaded too.
  if (dirtyLast_ < dirtyFirst_) {
    dirtyFirst_ = first;
    dirtyLast_ = last;
  } else {
    dirtyFirst_ = std::min(dirtyFirst_, first);
    dirtyLast_ = std::max(dirtyLast_, last);
  }
}

void GlStage::initializeGL() {
  initializeOpenGLFunctions();
  program_ = std::make_unique<QOpenGLShaderProgram>();
  // When a shader fails to compile or link, paintGL only clears to black.
  failed_ = !program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
            !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) ||
            !program_->link();
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Linear filtering smooths the scaling; clamping keeps edge texels from blending with the
  // opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The full frame goes up as three bytes per pixel; the shader swaps the channel order.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, frame_.width(), frame_.height(), 0, GL_RGB, GL_UNSIGNED_BYTE,
               frame_.constBits());
  // The full upload already covers every row marked so far, so the band is emptied.
  dirtyFirst_ = 0;
  dirtyLast_ = -1;
}

void GlStage::paintGL() {
  const qreal ratio = devicePixelRatioF();
  // The whole widget is cleared black first, so whatever lies outside the stage area stays black.
  glViewport(0, 0, static_cast<GLsizei>(width() * ratio), static_cast<GLsizei>(height() * ratio));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // With a failed program or no stage area yet, only the black clear is shown.
  if (failed_ || area_.isEmpty()) return;
  glBindTexture(GL_TEXTURE_2D, texture_);
  if (dirtyFirst_ <= dirtyLast_) {
    // Whole rows: the frame's rows are contiguous, so one upload covers the changed band.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With rows 100..149 marked, this is one upload of 50 full-width rows starting at the frame's
    // row 100.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyFirst_, frame_.width(), dirtyLast_ - dirtyFirst_ + 1,
                    GL_RGB, GL_UNSIGNED_BYTE, frame_.constScanLine(dirtyFirst_));
    dirtyFirst_ = 0;
    dirtyLast_ = -1;
  }
  // The stage's area in the viewport, bottom-up as OpenGL counts.
  glViewport(static_cast<GLint>(area_.x() * ratio),
             static_cast<GLint>((height() - area_.y() - area_.height()) * ratio),
             static_cast<GLsizei>(area_.width() * ratio), static_cast<GLsizei>(area_.height() * ratio));
  // The four corners of the viewport as a triangle strip: bottom-left, bottom-right, top-left,
  // top-right.
  static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  static const GLfloat texels[] = {0, 1, 1, 1, 0, 0, 1, 0};  // the frame's first row at the top
  program_->bind();
  // The sampler reads texture unit 0, where texture_ is bound.
  program_->setUniformValue("frame", 0);
  program_->enableAttributeArray("position");
  program_->enableAttributeArray("texel");
  program_->setAttributeArray("position", positions, 2);
  program_->setAttributeArray("texel", texels, 2);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  program_->disableAttributeArray("position");
  program_->disableAttributeArray("texel");
  program_->release();
}

namespace {

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  // A variable counts as set when it is non-empty and does not start with '0': "1" and "yes" turn
  // it on, while "" and "0" do not.
  return value && *value && *value != '0';
}

}  // namespace

PresentRequest PresentRequestFromEnvironment() {
  // Software is checked first, so it wins when both variables are set.
  if (EnvironmentFlag("GLOMIX_SOFTWARE_PRESENT")) return PresentRequest::Software;
  if (EnvironmentFlag("GLOMIX_OPENGL_PRESENT")) return PresentRequest::OpenGl;
  return PresentRequest::Auto;
}

bool IsSoftwareRenderer(std::string_view renderer) {
  // Mesa's rasterizers, and the CPU fallbacks of other systems' drivers.
  static constexpr std::array<std::string_view, 9> kSoftwareNames = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader",
      "gdi generic", "basic render driver", "apple software renderer"};
  std::string lower(renderer);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The name is lowercased so the table matches any case. A name that is empty or only spaces
  // counts as software.
  if (lower.find_first_not_of(' ') == std::string::npos) return true;
  for (std::string_view name : kSoftwareNames) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

bool PresentWithOpenGl(PresentRequest request, std::string_view renderer) {
  switch (request) {
    case PresentRequest::Software: return false;
    case PresentRequest::OpenGl: return true;
    case PresentRequest::Auto: break;
  }
  return !IsSoftwareRenderer(renderer);
}

bool GraphicsDevicePresent(const std::filesystem::path& devFolder) {
#ifdef __linux__
  std::error_code error;
  const std::filesystem::path dri = devFolder / "dri";
  // The error_code overloads give false instead of throwing when the folder is missing. A
  // non-empty dri folder is enough; otherwise either named node will do.
  if (std::filesystem::is_directory(dri, error) && !std::filesystem::is_empty(dri, error)) return true;
  return std::filesystem::exists(devFolder / "nvidia0", error) || std::filesystem::exists(devFolder / "dxg", error);
#else
  (void)devFolder;
  return true;
#endif
}

bool OpenGlPresentAvailable() {
  const PresentRequest request = PresentRequestFromEnvironment();
  if (request == PresentRequest::Software) return false;
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  // The device check applies only to Auto; an OpenGl request goes on to create a context even
  // without a device.
  if (request == PresentRequest::Auto && !GraphicsDevicePresent()) return false;
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  // The offscreen surface lets the context be made current without a window.
  surface.create();
  if (!context.makeCurrent(&surface)) return false;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  // A null renderer string becomes empty, which counts as software, so Auto falls back to painting
  // while an OpenGl request still gets true.
  const std::string renderer = name ? name : "";
  context.doneCurrent();
  return PresentWithOpenGl(request, renderer);
}

}  // namespace glomix
