// placeholder
#include <QtTest>
class TestAdmin : public QObject { Q_OBJECT };
QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
