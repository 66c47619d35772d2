#include "MediaInfoList.h"

#include "ComposerError.h"
#include "ProfileIni.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMediaInfoList, "composer.document")

namespace {

const QString GeneralSection = QStringLiteral("General");
const QString CountKey = QStringLiteral("InfoCount");
const QString CaptionKey = QStringLiteral("Caption");
const QString FileNameKey = QStringLiteral("FileName");

QString ItemSection(int index)
{
    return QStringLiteral("Info_") + QString::number(index);
}

// The index of an item section as the reader would ask for it ("Info_"
// and a decimal number without leading zeros, any letter case), or -1.
int ItemSectionIndex(const QString& name)
{
    if (!name.startsWith(QLatin1String("Info_"), Qt::CaseInsensitive))
        return -1;
    // "Info_12" gives 12, while "Info_" and "Info_012" give -1. Ten digits can still exceed an
    // int, as in "Info_9999999999", so the result of toInt decides.
    const QString digits = name.mid(5);
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == QLatin1Char('0')))
        return -1;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const int index = digits.toInt(&ok);
    return ok ? index : -1;
}

// How many items to create for a promised count: all of them as long as
// the file could hold them, else no more than the item sections it stores
// plus a margin of empty ones.
int BoundedCount(const TProfileIni& ini, int promised)
{
    if (promised <= 0)
        return 0;
    qint64 stored = 0;
    for (const QString& name : ini.SectionNames()) {
        const int index = ItemSectionIndex(name);
        // Sections at or past the promised count are never read, so they must not raise the bound.
        if (index >= 0 && index < promised)
            ++stored;
    }
    const qint64 bound = stored + TMediaInfoList::MaxUnstoredItems;
    if (promised <= bound)
        return promised;
    qCWarning(lcMediaInfoList) << "The document promises" << promised << "items but stores" << stored
                               << "item sections; reading" << bound << "items";
    // The bound is below promised here, so it fits an int.
    return int(bound);
}

} // namespace

TMediaInfoList::TMediaInfoList() = default;

TMediaInfoList::~TMediaInfoList() = default;

// The list keeps ownership: the pointer is valid until the item is deleted, cleared or taken and
// then destroyed.
TMediaInfo* TMediaInfoList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[size_t(index)].get();
}

TMediaInfo* TMediaInfoList::Add()
{
    return Append();
}

bool TMediaInfoList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    FItems.erase(FItems.begin() + index);
    return true;
}

void TMediaInfoList::Clear()
{
    FItems.clear();
    // With no remembered path, the next save does not reuse the encoding of the document that was
    // read before.
    FReadFile.clear();
}

int TMediaInfoList::IndexOf(const TMediaInfo* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return int(i);
    return -1;
}

// Hands the item to the caller without destroying it, so that Insert can put it back, for a move
// or otherwise.
std::unique_ptr<TMediaInfo> TMediaInfoList::Take(int index)
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    std::unique_ptr<TMediaInfo> item = std::move(FItems[size_t(index)]);
    FItems.erase(FItems.begin() + index);
    // The handler captures this list, so an item outside it must not keep calling it.
    item->OnChange = nullptr;
    return item;
}

void TMediaInfoList::Insert(int index, std::unique_ptr<TMediaInfo> item)
{
    if (!item)
        return;
    item->OnChange = [this](TMediaInfo* sender) { ItemChanged(sender); };
    // An index outside the list is clamped: with three items, -1 inserts at 0 and 9 appends at 3.
    // For a move, the index counts positions after Take: taking 0 from A, B, C and inserting at 2
    // gives B, C, A.
    const int at = std::max(0, std::min(index, Count()));
    FItems.insert(FItems.begin() + at, std::move(item));
}

void TMediaInfoList::SetOrder(const std::vector<TMediaInfo*>& order)
{
    // Checked before anything moves: a wrong order must not lose an item.
    std::vector<TMediaInfo*> sortedOrder = order;
    std::vector<TMediaInfo*> sortedOwn = Order();
    // Comparing sorted copies ignores the order but catches missing, foreign and repeated items:
    // A, A, B does not match A, B, C.
    std::sort(sortedOrder.begin(), sortedOrder.end());
    std::sort(sortedOwn.begin(), sortedOwn.end());
    if (sortedOrder != sortedOwn)
        throw Exception(QStringLiteral("The new order does not hold the list's items"));
    std::vector<std::unique_ptr<TMediaInfo>> reordered;
    reordered.reserve(FItems.size());
    for (TMediaInfo* item : order) {
        const int index = IndexOf(item);
        reordered.push_back(std::move(FItems[size_t(index)]));
        FItems[size_t(index)].reset(); // found once: every item appears once in order
    }
    FItems = std::move(reordered);
}

std::vector<TMediaInfo*> TMediaInfoList::Order() const
{
    std::vector<TMediaInfo*> order;
    order.reserve(FItems.size());
    for (const auto& item : FItems)
        order.push_back(item.get());
    return order;
}

// Appends to the items already held, so a caller that wants only the file's content must call
// Clear first. The items are built in a local vector, so an exception while reading leaves the
// list as it was.
void TMediaInfoList::LoadFromFile(const QString& fileName)
{
    TProfileIni ini;
    ini.LoadFromFile(fileName);
    const int promised = ini.ReadInteger(GeneralSection, CountKey, 0);
    const int count = BoundedCount(ini, promised);
    std::vector<std::unique_ptr<TMediaInfo>> loaded;
    loaded.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TMediaInfo>();
        const QString section = ItemSection(i);
        item->SetCaption(ini.ReadString(section, CaptionKey, QString()));
        item->SetFileName(ini.ReadString(section, FileNameKey, QString()));
        // Bound after both texts are set, so that loading does not count as an edit.
        item->OnChange = [this](TMediaInfo* sender) { ItemChanged(sender); };
        loaded.push_back(std::move(item));
    }
    // Reserving first means that a failed allocation happens before any item is moved.
    FItems.reserve(FItems.size() + loaded.size());
    std::move(loaded.begin(), loaded.end(), std::back_inserter(FItems));
    FReadFile = QFileInfo(fileName).absoluteFilePath();
    FReadEncoding = ini.Encoding();
    qCInfo(lcMediaInfoList) << "Read" << count << "items from" << fileName;
}

void TMediaInfoList::SaveToFile(const QString& fileName) const
{
    // The old content is kept, so a target that cannot be read is not
    // written either.
    const QString refusal = TProfileIni::Refusal(fileName);
    if (!refusal.isEmpty())
        throw Exception(TProfileIni::WriteError(fileName, refusal), refusal);
    TProfileIni ini;
    if (!FReadFile.isEmpty() && QFileInfo(fileName).absoluteFilePath() == FReadFile)
        ini.LoadFromFile(fileName, FReadEncoding);
    else
        ini.LoadFromFile(fileName);
    ini.WriteInteger(GeneralSection, CountKey, Count());
    for (int i = 0; i < Count(); ++i) {
        const QString section = ItemSection(i);
        ini.WriteString(section, CaptionKey, FItems[size_t(i)]->Caption());
        ini.WriteString(section, FileNameKey, FItems[size_t(i)]->FileName());
    }
    ini.SaveToFile(fileName);
    qCInfo(lcMediaInfoList) << "Wrote" << Count() << "items to" << fileName;
}

// Starts from a blank ini instead of loading the target, unlike SaveToFile, and stores a count of
// 0, which LoadFromFile reads as no items.
void TMediaInfoList::CreateEmptyFile(const QString& fileName)
{
    TProfileIni ini;
    ini.WriteInteger(GeneralSection, CountKey, 0);
    ini.SaveToFile(fileName);
}

TMediaInfo* TMediaInfoList::Append()
{
    FItems.push_back(std::make_unique<TMediaInfo>());
    TMediaInfo* item = FItems.back().get();
    item->OnChange = [this](TMediaInfo* sender) { ItemChanged(sender); };
    return item;
}

// The list's listeners get the list as sender and are not told which item changed.
void TMediaInfoList::ItemChanged(TMediaInfo* /*sender*/)
{
    if (OnChange)
        OnChange(this);
}
