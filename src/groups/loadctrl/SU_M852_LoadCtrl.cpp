/*
 * The Load Control Setup dialog. LoadCtrlLayout::Build lays out the rows and calls back once per
 * index to create each time-delay cell, a box plus its range hint, which is stored in
 * txtTimeDelay. Fill shows every delay through FormatMinutes, and Commit writes back only the
 * boxes the user edited.
 */
#include "groups/loadctrl/SU_M852_LoadCtrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "groups/InputValidation.h"
#include "groups/SharedRoutines.h"
#include "groups/loadctrl/C_M852_LoadCtrl.h"
#include "groups/loadctrl/LoadCtrlLayout.h"

SU_M852_LoadCtrl::SU_M852_LoadCtrl(QWidget* parent) : CSetupDialog(parent) {
    setObjectName(QStringLiteral("SU_M852_LoadCtrl"));
    setWindowTitle(QStringLiteral("Load Control Setup"));
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    LoadCtrlLayout::Build(body(), layout, [this](int i, QWidget* parent) {
        auto* cell = new QWidget(parent);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        auto* box = new QLineEdit(cell);
        box->setObjectName(QStringLiteral("txtTimeDelay_%1").arg(i));
        box->setMaxLength(6);
        // Wide enough for "000:00", the six characters setMaxLength allows.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000:00")) + 16);
        // The filter admits only digits and a single ':', and IsValidText judges the value when
        // the box is left.
        CNumericKeyFilter::install(box, QStringLiteral(":"), QStringLiteral(":"));
        validateText(box, &C_M852_LoadCtrl::IsValidText, QStringLiteral("00:00 - 60:00"));
        auto* hint = new QLabel(QStringLiteral("( 00:00 - 60:00 )   (mm:ss)"), cell);
        hint->setObjectName(QStringLiteral("lblTimeDelayRange_%1").arg(i));
        row->addWidget(box);
        row->addWidget(hint);
        txtTimeDelay[i] = box;
        return cell;
    });
}

void SU_M852_LoadCtrl::Fill(CDataGroup& data) {
    const auto& d = static_cast<const C_M852_LoadCtrl&>(data);
    for (int i = 0; i < C_M852_LoadCtrl::kCount; ++i) txtTimeDelay[i]->setText(FormatMinutes(d.TimeDelay(i)));
}

void SU_M852_LoadCtrl::Commit(CDataGroup& data) {
    auto& d = static_cast<C_M852_LoadCtrl&>(data);
    // Every edited text passed IsValidText (0..3600 s) before OK; an untouched box keeps the value
    // read, even one over 60:00.
    for (int i = 0; i < C_M852_LoadCtrl::kCount; ++i)
        if (isEdited(txtTimeDelay[i])) d.setTimeDelay(i, qint16(ParseTimeText(txtTimeDelay[i]->text(), 0)));
}
