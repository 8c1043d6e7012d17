#include "platform/qt/qt_runner.h"

#include <QApplication>

#include "app/form1.h"
#include "platform/qt/qt_host.h"

namespace glomix {

int RunWindowed(const CommandLine& cl, const std::string& gameFolder, int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Glomix");
  QtHost host;
  TForm1 form(host, gameFolder);
  host.Attach(&form);
  form.DeveloperMode = cl.developerMode;
  form.SourceFolderOption = cl.sourceDir;
  form.SaveDirOverride = cl.saveDir;
  host.Guard([&] { form.FormCreate(); });
  form.TextWindow.ExportEnabled = cl.exportText || form.Settings.TextExport != 0;
  host.Start();
  app.exec();
  return ExitCode::Ok;
}

}  // namespace glomix
