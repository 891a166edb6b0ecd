// Writes the program's icon as PNG files in the layout of the hicolor icon theme:
//   tessarine2-icons DIR SIZE...
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

#include "app/pictures.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fputs("usage: tessarine2-icons DIR SIZE...\n", stderr);
    return 2;
  }
  QDir root(QString::fromLocal8Bit(argv[1]));
  for (int i = 2; i < argc; ++i) {
    int size = QByteArray(argv[i]).toInt();
    QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
    if (size <= 0 || !root.mkpath(folder) ||
        !ts2::ProductLogo(size, 1.0).save(root.filePath(folder + "/tessarine2.png"))) {
      std::fprintf(stderr, "tessarine2-icons: cannot write the %s pixel icon\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
