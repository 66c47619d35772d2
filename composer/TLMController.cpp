#include "TLMController.h"

#include "TLMIniFilter.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>

namespace {

// Reads or writes one text through the getter and setter of one kind of
// object; false when target is not of that kind.
template <class T, class Getter, class Setter>
bool AccessAs(QObject* target, Getter get, Setter set, QString* text, bool write)
{
    auto* object = qobject_cast<T*>(target);
    if (!object)
        return false;
    if (write)
        (object->*set)(*text);
    else
        *text = (object->*get)();
    return true;
}

// Reads or writes one text property; the property names are those of the
// language files, mapped onto what each kind of widget calls them.
bool AccessText(QObject* target, const QString& property, QString* text, bool write)
{
    static const QRegularExpression itemsKey(QStringLiteral("^items\\[(\\d+)\\]$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch items = itemsKey.match(property);
    if (items.hasMatch()) {
        const int line = items.captured(1).toInt();
        if (auto* combo = qobject_cast<QComboBox*>(target)) {
            if (line >= combo->count())
                return false;
            if (write)
                combo->setItemText(line, *text);
            else
                *text = combo->itemText(line);
            return true;
        }
        if (auto* list = qobject_cast<QListWidget*>(target)) {
            if (line >= list->count())
                return false;
            if (write)
                list->item(line)->setText(*text);
            else
                *text = list->item(line)->text();
            return true;
        }
        return false;
    }
    if (property.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
        if (auto* action = qobject_cast<QAction*>(target)) {
            if (write) {
                action->setToolTip(*text);
                action->setStatusTip(*text);
            } else {
                *text = action->toolTip();
            }
            return true;
        }
        return AccessAs<QWidget>(target, &QWidget::toolTip, &QWidget::setToolTip, text, write);
    }
    if (property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) != 0)
        return false;
    // The first kind that matches decides, so the widget fallback comes last.
    return AccessAs<QAction>(target, &QAction::text, &QAction::setText, text, write)
        || AccessAs<QMenu>(target, &QMenu::title, &QMenu::setTitle, text, write)
        || AccessAs<QAbstractButton>(target, &QAbstractButton::text, &QAbstractButton::setText, text, write)
        || AccessAs<QLabel>(target, &QLabel::text, &QLabel::setText, text, write)
        || AccessAs<QGroupBox>(target, &QGroupBox::title, &QGroupBox::setTitle, text, write)
        || AccessAs<QWidget>(target, &QWidget::windowTitle, &QWidget::setWindowTitle, text, write);
}

} // namespace

TtlmController::TtlmController(QWidget* form) : QObject(form), FForm(form)
{
    setObjectName(QStringLiteral("tlmController1"));
    // Every switch of any filter re-translates the window; the connection
    // ends with the controller.
    TtlmIniFilter::ListenToAll(this, [this]() { Translate(); });
}

TtlmController::~TtlmController() = default;

QString TtlmController::Section() const
{
    return QString::fromLatin1(FForm->metaObject()->className());
}

void TtlmController::FormCreated()
{
    Translate();
}

QObject* TtlmController::FindTarget(const QString& name) const
{
    if (name.compare(QLatin1String("self"), Qt::CaseInsensitive) == 0)
        return FForm;
    return FForm->findChild<QObject*>(name);
}

void TtlmController::Apply(QObject* target, const QString& property, const QString& text)
{
    bool known = false;
    for (const TOriginal& original : qAsConst(FOriginals))
        if (original.target == target && original.property.compare(property, Qt::CaseInsensitive) == 0)
            known = true;
    if (!known) {
        TOriginal original{target, property, QString()};
        if (!AccessText(target, property, &original.text, false))
            return;
        FOriginals.append(original);
    }
    QString value = text;
    AccessText(target, property, &value, true);
}

void TtlmController::RestoreOriginals()
{
    for (TOriginal& original : FOriginals)
        if (original.target)
            AccessText(original.target, original.property, &original.text, true);
}

void TtlmController::ApplyFont()
{
    const TtlmIniFilter* filter = TtlmIniFilter::Current();
    if (!FHaveFont) {
        FOriginalFont = FForm->font();
        FHaveFont = true;
    }
    QFont font = FOriginalFont;
    if (!filter->FontName().isEmpty())
        font.setFamily(filter->FontName());
    if (filter->FontSize() > 0)
        font.setPointSize(filter->FontSize());
    // The character set number has no meaning for Unicode text; it is kept
    // in the file for the Windows build's older readers only.
    FForm->setFont(font);
}

void TtlmController::Translate()
{
    const TtlmIniFilter* filter = TtlmIniFilter::Current();
    if (!filter || filter->ActiveIndex() < 0)
        return;
    RestoreOriginals();
    ApplyFont();
    const QString section = Section();
    for (const QString& key : filter->SectionKeys(section)) {
        const int dot = key.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue; // "Menu_<n>" and other texts the window asks for itself
        QObject* target = FindTarget(key.left(dot));
        if (!target)
            continue;
        Apply(target, key.mid(dot + 1), filter->Text(section, key, QString()));
    }
    emit OnAfterLanguageChange(this);
}
