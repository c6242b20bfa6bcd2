// Finding a title by its first letters, however they were typed.
#include "store/SearchFold.h"

#include <QtTest>

using namespace zentora::store;

class TestSearchFold : public QObject {
    Q_OBJECT

private slots:
    void typedFindsTitle_data();
    void typedFindsTitle();
};

void TestSearchFold::typedFindsTitle_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("found");

    QTest::newRow("half-width katakana") << "ｶﾜ"
                                         << "カワセミ" << true;
    QTest::newRow("hiragana") << "かわ"
                              << "カワセミ" << true;
    QTest::newRow("katakana") << "カワ"
                              << "カワセミ" << true;
    QTest::newRow("katakana typed, hiragana title") << "カワ"
                                                    << "かわせみ" << true;
    QTest::newRow("voiced, half-width with its mark") << "ｶﾞ"
                                                      << "ガラス" << true;
    QTest::newRow("voiced typed, half-width title") << "が"
                                                    << "ｶﾞﾗｽ" << true;
    QTest::newRow("voiced is not unvoiced") << "が"
                                            << "カラス" << false;
    QTest::newRow("unvoiced is not voiced") << "か"
                                            << "ガラス" << false;
    QTest::newRow("semi-voiced") << "ぱ"
                                 << "ﾊﾟﾝ" << true;
    QTest::newRow("letter case") << "sea"
                                 << "Seaside" << true;
    QTest::newRow("full-width letters") << "ＳＥＡ"
                                        << "seaside" << true;
    QTest::newRow("full-width digits") << "２０"
                                       << "2024 夏" << true;
    QTest::newRow("kanji as they are") << "海"
                                       << "海と空" << true;
    QTest::newRow("more typed than the title holds") << "カワセミの"
                                                     << "カワセミ" << false;
    QTest::newRow("not at the start") << "セミ"
                                      << "カワセミ" << false;
    QTest::newRow("nothing typed finds anything") << ""
                                                  << "何でも" << true;
}

void TestSearchFold::typedFindsTitle()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    const QString folded = foldForSearch(typed);
    QTEST(titleStartsWith(title, folded, searchBaseOf(typed)), "found");
}

QTEST_GUILESS_MAIN(TestSearchFold)
#include "tst_searchfold.moc"
