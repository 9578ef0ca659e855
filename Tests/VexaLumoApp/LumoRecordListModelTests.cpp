// A workspace's record list as QML sees it: rows follow the records by id with moves, inserts,
// removals and changes of the rows that changed, never a reset.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoWorkspaceItems.hpp"

namespace {

LumoGatewayRequestLog request(std::string id, std::string path) {
    LumoGatewayRequestLog log;
    log.id = std::move(id);
    log.path = std::move(path);
    return log;
}

std::vector<std::string> shownPaths(const VexaRecordListModel& model) {
    std::vector<std::string> paths;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant item = model.data(model.index(row), VexaRecordListModel::ItemRole);
        paths.push_back(item.value<LumoGatewayRequestLogItem>().path().toStdString());
    }
    return paths;
}

TEST(VexaRecordListModel, RowsFollowTheRecordsWithoutAReset) {
    VEXA_REQUIRE_GUI_APPLICATION();
    QObject owner;
    VexaRecordListModel model(&owner);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &VexaRecordListModel::countChanged);

    model.show<LumoGatewayRequestLogItem>(
        std::vector{request("a", "/a"), request("b", "/b"), request("c", "/c")});
    EXPECT_EQ(shownPaths(model), (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(counts.count(), 1);

    // c moves up, b goes, a changes in place, d arrives.
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.show<LumoGatewayRequestLogItem>(
        std::vector{request("c", "/c"), request("a", "/a2"), request("d", "/d")});
    EXPECT_EQ(shownPaths(model), (std::vector<std::string>{"/c", "/a2", "/d"}));
    EXPECT_EQ(removals.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_GE(moves.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front()[0].toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), VexaRecordListModel::IdRole).toString(), "a");
    EXPECT_EQ(model.get(2).value<LumoGatewayRequestLogItem>().path(), "/d");
    EXPECT_FALSE(model.get(3).isValid());

    // The same records again: nothing to report.
    changed.clear();
    model.show<LumoGatewayRequestLogItem>(
        std::vector{request("c", "/c"), request("a", "/a2"), request("d", "/d")});
    EXPECT_EQ(changed.count(), 0);
    model.show<LumoGatewayRequestLogItem>(std::vector<LumoGatewayRequestLog>{});
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(resets.count(), 0);
}

// Items that offer their record (a collection with its documents) are kept while their record
// stays, and made again, and reported, when it changes.
TEST(VexaRecordListModel, AnUnchangedRecordKeepsItsItemAndAChangedOneGetsANewOne) {
    VEXA_REQUIRE_GUI_APPLICATION();
    QObject owner;
    VexaRecordListModel model(&owner);
    const auto collection = [](std::string id, std::vector<std::string> files) {
        LumoRAGCollection made;
        made.id = std::move(id);
        made.name = made.id;
        for (std::string& file : files) made.documents.push_back({.id = file, .fileName = file});
        return made;
    };
    std::vector<LumoRAGCollection> records{collection("a", {"a1", "a2"}),
                                           collection("b", {"b1"})};
    model.show<LumoRAGCollectionItem>(records);
    const QVariant firstA = model.get(0);
    const QVariant firstB = model.get(1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    records[1] = collection("b", {"b1", "b2"});
    model.show<LumoRAGCollectionItem>(records);
    EXPECT_EQ(model.get(0).constData(), firstA.constData());
    EXPECT_NE(model.get(1).constData(), firstB.constData());
    EXPECT_EQ(model.get(1).value<LumoRAGCollectionItem>().documentCount(), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front()[0].toModelIndex().row(), 1);

    // Moved, a record is made again where it lands; what it shows stays right.
    std::swap(records[0], records[1]);
    model.show<LumoRAGCollectionItem>(records);
    EXPECT_EQ(model.get(0).value<LumoRAGCollectionItem>().id(), "b");
    EXPECT_EQ(model.get(0).value<LumoRAGCollectionItem>().documentCount(), 2);
    EXPECT_EQ(model.get(1).value<LumoRAGCollectionItem>().documentCount(), 2);
    EXPECT_EQ(model.get(1).value<LumoRAGCollectionItem>().id(), "a");
}

}  // namespace
