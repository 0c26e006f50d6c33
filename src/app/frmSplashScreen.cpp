/*
 * Shows a fixed-size frameless picture centred on the primary screen, with a red Beta caption over
 * its lower part when the version is a beta.
 */
#include "app/frmSplashScreen.h"

#include "core/LanguageStrings.h"
#include "ui/Pictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace brenzola {

frmSplashScreen::frmSplashScreen(const ProgramVersion &version, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(new QLabel(this))
    , m_lblBeta(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSplashScreen"));
    // The splash appears without taking focus from any active window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(400, 263);
    m_picture->setObjectName(QStringLiteral("imgSplash"));
    m_picture->setGeometry(rect());
    m_picture->setScaledContents(true);
    m_picture->setPixmap(cLoadResPicture::LoadResPicture(501));

    m_lblBeta->setObjectName(QStringLiteral("lblBeta"));
    m_lblBeta->setText(uiText({"FINESTRE PRINCIPALI", "Beta"}));
    m_lblBeta->setAlignment(Qt::AlignCenter);
    QFont font = m_lblBeta->font();
    font.setBold(true);
    font.setPointSize(18);
    m_lblBeta->setFont(font);
    m_lblBeta->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    // The caption band is 36 pixels high and starts 60 pixels above the bottom; with the height of
    // 263 it spans y 203 to 238.
    m_lblBeta->setGeometry(0, height() - 60, width(), 36);
    m_lblBeta->setVisible(version.isBeta());

    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace brenzola
