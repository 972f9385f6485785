#include "service/TClDiagram.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TClDiagram::TClDiagram(QWidget *parent) : ProgramWindow(u"ClDiagram"_s, u"ClDiagram"_s, parent) { }

} // namespace ovalis::ui
