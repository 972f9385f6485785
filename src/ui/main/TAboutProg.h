#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>

namespace ovalis::ui {

/// The splash shown while the program starts, and the about box.
class TAboutProg : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutProg(QWidget *parent = nullptr);

    QLabel *Image1;
    QFrame *Shape2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QFrame *Shape1;
    QLabel *Label6;
    QLabel *Label7; ///< version
    QLabel *Label9;
    QLabel *Label12;
    QLabel *Label11;
    QFrame *Shape3;
    QLabel *Label13; ///< web address

protected:
    /// Centred on the primary screen at every showing; the about-box command closes an open box
    /// first, so that it comes up centred again.
    void showEvent(QShowEvent *event) override;
};

} // namespace ovalis::ui
