// "My Equipment" and the equipment editors: sections by type, moves within a type only and
// renumbered, the refusal to delete an item an observation uses, the editors' fields and their
// refusal of numbers that give no finite field, Cancel, and the editable copy of a linked item.
#include "EquipmentFixture.h"

#include <EquipmentEditViewController.h>
#include <EquipmentUserListViewController.h>
#include <KVRoundedButton.h>
#include <KVTextField.h>
#include <SkyObjectDictionary.h>
#include <SkyObjectObservation.h>
#include <StaticEquipment.h>

#include <QAction>

using namespace equipmenttest;
using equipment::EquipmentEditViewController;
using equipment::EquipmentUserListViewController;
using equipment::ListRow;

namespace {

// Drives the equipment list and its editors by calling their entry points directly, then compares
// what the rows, fields and alerts show with the records in the profile. Each test first fills the
// profile, mostly through addItem, opens the list on the stack and reaches an editor through
// openItem or a picked header row. Items are addressed by section and by a row within it that does
// not count the header: section 0 holds telescopes, 1 eyepieces, 2 binoculars, 3 cameras and 4
// barlows. Pushing, popping and alerts need the run loop, so settle() or answerAlert() has to come
// before the stack or the records are looked at.
class MyEquipment : public EquipmentFixture {
protected:
    EquipmentUserListViewController* openList()
    {
        auto* list = open<EquipmentUserListViewController>();
        settle();
        return list;
    }
    // The page is looked up by type on top of the stack, so the result is null when the list
    // opened no editor; callers assert on it before using it.
    EquipmentEditViewController* openEditor(EquipmentUserListViewController& list, int section, int row)
    {
        list.openItem(section, row);
        settle();
        return top<EquipmentEditViewController>();
    }
    static QStringList texts(const EquipmentEditViewController& editor)
    {
        QStringList shown;
        for (kit::KVTextField* field : editor.numberFields()) shown << field->text();
        return shown;
    }
    // As with Qt's own line edit, setText alone does not emit textEdited, the signal of a user's
    // typing, so it is emitted by hand to make the change count as an edit.
    static void type(kit::KVTextField* field, const QString& text)
    {
        field->setText(text);
        emit field->textEdited(text);
    }
};

TEST_F(MyEquipment, SectionsByTypeMovesWithinATypeRenumberAndNeverCrossSections)
{
    auto a = addItem("telescope", {}, "A"), b = addItem("telescope", {}, "B"), c = addItem("telescope", {}, "C");
    addItem("eyepiece", {}, "E");
    auto* list = openList();
    std::vector<QString> headers;
    for (const ListRow& row : list->model()->rows())
        if (row.kind == ListRow::Kind::Header) headers.push_back(row.text);
    EXPECT_EQ(headers, (std::vector<QString>{"Telescopes", "Eyepieces", "Binoculars & Finders", "Cameras",
                                             "Barlows & Focal Reducers"}));
    EXPECT_EQ(list->numberOfRowsForSection(0), 3);
    // Section 5 is one past the last. The row count answers 0 and the item lookup answers null,
    // and between them they write the log line exactly once.
    EXPECT_EQ(list->numberOfRowsForSection(5), 0);
    EXPECT_EQ(list->equipmentForSection_andIndex(5, 0), nullptr);
    EXPECT_EQ(logged("Could not get equipment for section 5 and row 0"), 1u);

    list->setEditing(true);
    // A telescope dragged into the eyepiece section stays where it was.
    EXPECT_EQ(EquipmentUserListViewController::targetForMove(0, 2, 1, 0), std::make_pair(0, 2));
    // The arguments are section, old row and new row: C goes from row 2 to row 0, so A, B, C
    // becomes C, A, B.
    EXPECT_TRUE(list->moveItem(0, 2, 0));
    auto* telescopes = app::records::ArrayForEquipmentType(profile(), "telescope");
    ASSERT_EQ(telescopes->size(), 3u);
    EXPECT_EQ((*telescopes)[0], c);
    EXPECT_EQ((*telescopes)[1], a);
    EXPECT_EQ((*telescopes)[2], b);
    // The whole section is numbered afresh, not just the moved item: C, A and B hold 0, 1 and 2,
    // matching their places in the array.
    for (long i = 0; i < 3; ++i) EXPECT_EQ(app::UserProfile::sortOrderForObject((*telescopes)[size_t(i)].get()), i);
}

TEST_F(MyEquipment, AnEyepieceAnObservationUsesCannotBeDeleted)
{
    auto eyepiece = addItem("eyepiece", {}, "Plossl 25");
    SkyObjectID id{};
    id.file = 2;
    id.index = 1;
    auto observation = app::SkyObjectObservation::createObservationFor_session_observingList_julianDate(
        app::SkyObjectDictionary::initWithSkyObjectID(id), nullptr, nullptr, 2460000.5);
    // The observation is not saved here; it is put into the profile's collection by hand on the
    // next line, which is where the refusal finds it.
    observation->addEquipment_saveImmediately(eyepiece, false);
    profile().collectionForKey("observations").push_back(observation);
    auto* list = openList();
    list->setEditing(true);
    list->deleteItem(1, 0);
    // Called without an answer, this closes the alert and returns its texts, so the next deletion
    // starts with no alert open.
    auto alert = answerAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Could Not Delete EYEPIECE");
    EXPECT_EQ(alert->message.toStdString(),
              "Cannot Delete \u201cPlossl 25\u201d. It is still referenced by 1 Observation Logs");
    EXPECT_EQ(list->numberOfRowsForSection(1), 1);

    // Once nothing uses it, it goes.
    profile().collectionForKey("observations").clear();
    // The observation object is still alive here and still holds the eyepiece. Only its absence
    // from the profile's collection lets the deletion through.
    list->deleteItem(1, 0);
    settle();
    EXPECT_FALSE(answerAlert());
    EXPECT_EQ(list->numberOfRowsForSection(1), 0);
}

TEST_F(MyEquipment, EditorsShowTheirTypesNumbersInTheirFormats)
{
    // The items get a name but no values, so the numbers expected below are those a new item of
    // each type starts with.
    addItem("telescope", {}, "T");
    addItem("camera", {}, "C");
    addItem("eyepiece", {}, "E");
    addItem("barlowReducer", {}, "B");
    addItem("binoculars", {}, "N");
    auto* list = openList();
    struct Case {
        int section;
        QStringList labels, shown;
    };
    // Labels and values are compared in order, so both follow the editor's field order. The number
    // of decimals belongs to the field: lengths in millimetres show one or two, the apparent field
    // none and the pixel size two.
    const Case cases[] = {
        {0, {"Aperture (mm)", "Focal length (mm)"}, {"200.0", "1200.0"}},
        {1, {"Focal Length (mm)", "Apparent Field of View (\u00ba)"}, {"10.0", "70"}},
        {2, {"Aperture (mm)", "Magnification", "True Field of View (\u00ba)"}, {"50.0", "10.0", "6.0"}},
        {3,
         {"Sensor Width (pixels)", "Sensor Height (pixels)", "Pixel Width (\u00b5)", "Pixel Height (\u00b5)",
          "Sensor x-offset (mm)", "Sensor y-offset (mm)"},
         {"3326", "2504", "5.40", "5.40", "0.00", "0.00"}},
        {4, {"Magnification"}, {"2.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        auto* editor = openEditor(*list, c.section, 0);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(texts(*editor), c.shown);
        QStringList labels;
        // The labels are UTF-8 bytes with signs such as º and µ, so they are converted explicitly
        // before being compared.
        for (const auto& field : EquipmentEditViewController::fieldsForType(editor->equipment()->type()))
            labels << QString::fromUtf8(field.label);
        EXPECT_EQ(labels, c.labels);
        // These items are already in the profile, so the button only states that and cannot add
        // them a second time.
        EXPECT_EQ(editor->addToEquipmentButton()->text(), "Already In Your Equipment");
        EXPECT_FALSE(editor->addToEquipmentButton()->isEnabled());
        // Nothing was edited, so leaving only brings the list back on top for the next case.
        stack->popViewController();
        settle();
    }
}

TEST_F(MyEquipment, EditsAreSavedOnLeavingDroppedByCancelAndRefusedWhenNotFinite)
{
    auto scope = addItem("telescope", {{"aperture", 200}, {"focalLength", 1000}}, "Newtonian");
    auto* list = openList();
    // Typing then Cancel keeps the old name.
    auto* editor = openEditor(*list, 0, 0);
    ASSERT_NE(editor, nullptr);
    type(editor->nameField(), "Renamed");
    editor->cancelButton()->trigger();
    settle();
    EXPECT_EQ(stack->topViewController(), list);
    EXPECT_EQ(scope->name(), "Newtonian");

    // Leading numbers are read; zero, negative, "nan" and "inf" are refused and nothing is saved.
    struct Case {
        const char* aperture;
        const char* focalLength;
        bool refused;
        // What the telescope holds after the case, whether or not the edit was accepted.
        float storedAperture;
    };
    // The order matters: the first case reads "12abc" as 12 and saves it, and the six refused ones
    // must leave that 12 in place. With "150" and "0" the aperture alone would be acceptable, yet
    // 150 is not stored, so an edit is taken whole or not at all. "abc" has no leading number and
    // is refused as well.
    const Case cases[] = {{"12abc", "1000", false, 12}, {"0", "1000", true, 12},   {"150", "0", true, 12},
                          {"150", "-5", true, 12},      {"nan", "1000", true, 12}, {"150", "inf", true, 12},
                          {"abc", "1000", true, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aperture + std::string(" ") + c.focalLength);
        editor = openEditor(*list, 0, 0);
        ASSERT_NE(editor, nullptr);
        type(editor->numberFields()[0], c.aperture);
        type(editor->numberFields()[1], c.focalLength);
        // The name differs between accepted and refused cases, so a refused edit that still
        // changed the name would show up as "Refused".
        type(editor->nameField(), c.refused ? "Refused" : "Saved");
        // Leaving the page is what saves; no save button is pressed.
        stack->popViewController();
        auto alert = answerAlert();
        EXPECT_EQ(alert.has_value(), c.refused);
        if (alert) EXPECT_TRUE(alert->title.startsWith("Could Not Save")) << alert->title.toStdString();
        EXPECT_EQ(scope->aperture(), c.storedAperture);
        EXPECT_EQ(scope->name(), "Saved");
        EXPECT_TRUE(std::isfinite(scope->focalLength()) && scope->focalLength() > 0);
    }
}

TEST_F(MyEquipment, ALinkedItemIsReadOnlyAndCopiesIntoAnEditableItem)
{
    auto catalogue = std::dynamic_pointer_cast<app::StaticEquipment>(cloud::Object::create("StaticEquipment"));
    // Fills the record with values in the form a server reply has, without any request.
    catalogue->mergeFromServer({{"objectId", "static-80ed"},
                                {"type", "telescope"},
                                {"name", "80ED"},
                                {"make", "Maker"},
                                {"properties", {{"aperture", 80.0}, {"focalLength", 600.0}}}},
                               true);
    // Built by hand instead of with addItem, because the catalogue entry has to be applied before
    // the item is added and addItem would also set a name of its own.
    auto linked = app::Equipment::createUserEquipmentForType("telescope");
    linked->setAndApplyStaticEquipment(catalogue);
    bool added = false;
    app::records::AddEquipment(profile(), linked, [&](bool ok, const fnd::Error*) { added = ok; });
    settle();
    ASSERT_TRUE(added);
    auto* list = openList();
    auto* editor = openEditor(*list, 0, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(texts(*editor), QStringList({"80.0", "600.0"}));
    EXPECT_FALSE(editor->nameField()->isEnabled());
    for (kit::KVTextField* field : editor->numberFields()) EXPECT_FALSE(field->isEnabled());
    // An unlinked item already in the profile has this button disabled; for a linked one it stays
    // usable and offers the copy.
    EXPECT_EQ(editor->addToEquipmentButton()->text(), "Create Editable Copy");
    ASSERT_TRUE(editor->addToEquipmentButton()->isEnabled());
    editor->addToEquipmentButton()->click();
    settle();
    EXPECT_EQ(stack->topViewController(), list);
    auto* telescopes = app::records::ArrayForEquipmentType(profile(), "telescope");
    // The linked item stays first and the copy is appended after it, hence index 1 below.
    ASSERT_EQ(telescopes->size(), 2u);
    auto copy = std::dynamic_pointer_cast<app::UserEquipment>((*telescopes)[1]);
    EXPECT_EQ(copy->name(), "(Copy) 80ED");
    EXPECT_TRUE(copy->isEditableEquipment());
    EXPECT_EQ(copy->aperture(), 80.0f);
    // Rows are counted with the headers: row 0 is the telescopes' header, row 1 the linked item
    // and row 2 the copy. The maker stands before the name, so it was carried over too.
    EXPECT_EQ(list->model()->rows()[2].text, "Maker (Copy) 80ED");
}

// Each section header adds an item of its type: the editor of a new item, whose Add puts it into
// the user's equipment and comes back to the list.
TEST_F(MyEquipment, ASectionHeaderAddsANewItemOfItsType)
{
    auto* list = openList();
    std::vector<QString> details;
    for (const ListRow& row : list->model()->rows())
        if (row.kind == ListRow::Kind::Header) details.push_back(row.detail);
    // All five headers offer "Add" even though no section has an item yet.
    EXPECT_EQ(details, std::vector<QString>(5, "Add"));
    list->pickRow(0);  // the telescopes' header
    settle();
    auto* editor = top<EquipmentEditViewController>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->equipment()->type(), "telescope");
    type(editor->nameField(), "Dobsonian");
    type(editor->numberFields()[0], "200");
    type(editor->numberFields()[1], "1200");
    // For a new item the same button adds it to the profile and returns to the list.
    editor->addToEquipmentButton()->click();
    settle();
    EXPECT_EQ(stack->topViewController(), list);
    auto* telescopes = app::records::ArrayForEquipmentType(profile(), "telescope");
    ASSERT_TRUE(telescopes && telescopes->size() == 1u);
    auto added = std::dynamic_pointer_cast<app::UserEquipment>(telescopes->front());
    EXPECT_EQ(added->name(), "Dobsonian");
    EXPECT_FLOAT_EQ(added->focalLength(), 1200);
    EXPECT_EQ(list->numberOfRowsForSection(0), 1);
    // While the list is edited the headers add nothing.
    list->setEditing(true);
    for (const ListRow& row : list->model()->rows())
        if (row.kind == ListRow::Kind::Header) EXPECT_TRUE(row.detail.isEmpty());
}

}  // namespace
