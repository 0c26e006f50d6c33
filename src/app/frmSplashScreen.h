#pragma once

#include "core/Version.h"

#include <QWidget>

class QLabel;

namespace brenzola {

// The picture shown while the main window is being built.
class frmSplashScreen : public QWidget {
    Q_OBJECT

public:
    explicit frmSplashScreen(const ProgramVersion &version = ProgramVersion::current(), QWidget *parent = nullptr);

private:
    QLabel *m_picture;
    QLabel *m_lblBeta;
};

} // namespace brenzola
