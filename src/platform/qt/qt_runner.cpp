#include "platform/qt/qt_runner.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/form1.h"
#include "platform/process_signals.h"
#include "platform/sdl_audio.h"
#include "platform/startup_trace.h"
#include "platform/qt/qt_host.h"

namespace glomix {
namespace {

QtMessageHandler qtMessagesBefore = nullptr;

// Qt ends the process with abort() when no platform plugin can start, which without a display is
// every one of them: the player is told what is missing and what plays without it instead, with
// an exit code of the program's own. Qt's own warnings (which display it tried) go out as before.
void StopWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (qtMessagesBefore) qtMessagesBefore(type, context, message);
    return;
  }
  std::fputs("glomix: no display was found to open the window on (DISPLAY or WAYLAND_DISPLAY names none "
             "that answers); --headless plays the game without one\n",
             stderr);
  std::_Exit(ExitCode::NoDisplay);
}

}  // namespace

int RunWindowed(const CommandLine& cl, const std::string& gameFolder, int argc, char** argv) {
  StartSdlAudioInBackground();  // the game asks for its sound device first thing
  qtMessagesBefore = qInstallMessageHandler(StopWithoutDisplay);
  QApplication app(argc, argv);
  qInstallMessageHandler(qtMessagesBefore);
  QApplication::setApplicationName("Glomix");
  TraceStartupStep("Qt application made");
  // From here a signal no longer ends the process at once; the close below runs in the event loop
  // (the handler only writes into a pipe).
  const bool signalsCaught = CatchTerminationSignals();
  QtHost host;
  TraceStartupStep("window made");
  TForm1 form(host, gameFolder);
  host.Attach(&form);
  form.DeveloperMode = cl.developerMode;
  form.SourceFolderOption = cl.sourceDir;
  form.SaveDirOverride = cl.saveDir;
  host.Guard([&] { form.FormCreate(); });
  TraceStartupStep("game started");
  form.TextWindow.ExportEnabled = cl.exportText || form.Settings.TextExport != 0;
  host.Start();
  TraceStartupStep("window shown");
  std::unique_ptr<QSocketNotifier> signalWatch;
  if (signalsCaught) {
    signalWatch = std::make_unique<QSocketNotifier>(TerminationSignalFd(), QSocketNotifier::Read);
    QObject::connect(signalWatch.get(), &QSocketNotifier::activated, [&] { host.CloseForSignal(); });
  }
  app.exec();
  return ExitCode::Ok;
}

}  // namespace glomix
