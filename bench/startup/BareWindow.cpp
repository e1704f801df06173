// The yardstick of the start-time benchmark: a bare Qt Widgets window built with the same Qt as the
// program, shown the way the program shows its main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(730, 500);
  window.show();
  return app.exec();
}
