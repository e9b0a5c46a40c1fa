// Writes the sample workbooks of the import wizard into the folder given:
// sample1.xls goods, sample2.xls clients, sample3.xls suppliers, sample10.xls
// document lines. Their first rows are the default Excel column names of the
// import mapping, so a sample imports as it stands.
#include "data/export/biff8writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

bool writeSample(const QString& path, const QList<const char*>& titles, const QList<QVariantList>& rows)
{
    QList<ExportTable::Column> cols;
    for (const char* t : titles)
        cols << ExportTable::Column {u(t), QString()};
    QByteArray bytes;
    QString error;
    if (!Biff8Writer::workbook(ExportTable::fromRows(cols, rows), &bytes, &error, u("Sheet1"))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    return true;
}

QList<QVariantList> partnerRows(bool clients)
{
    if (clients)
        return {
            {u("KH001"), u("杭州恒达商贸有限公司"), u("批发客户"), u("王丽"), u("0571-88120345"), u("13805710001"),
                u("0571-88120346"), u("310011"), u("杭州市拱墅区湖墅南路88号"), 1200, u("工商银行湖墅支行"),
                u("1202020109900012345"), u("91330105MA27X1234K"), u("wangli@hengda.cn"), u("月结30天")},
            {u("KH002"), u("宁波海曙百货商店"), u("零售客户"), u("陈强"), u("0574-87301122"), u("13905740002"),
                QString(), u("315000"), u("宁波市海曙区中山西路126号"), 0, u("农业银行海曙支行"),
                u("39101001040012345"), QString(), QString(), QString()},
            {u("KH003"), u("温州鹿城便利连锁"), u("批发客户"), u("林晓燕"), u("0577-88236677"), u("13706770003"),
                QString(), u("325000"), u("温州市鹿城区人民路58号"), 560.5, QString(), QString(), QString(),
                u("lxy@lcbl.com"), u("现金结算")},
            {u("KH004"), u("绍兴柯桥红星超市"), u("零售客户"), u("周建国"), u("0575-84112233"), u("13857500004"),
                QString(), u("312030"), u("绍兴市柯桥区笛扬路200号"), 0, QString(), QString(), QString(), QString(),
                QString()},
        };
    return {
        {u("GYS001"), u("义乌市华丰日用品厂"), u("成品供应商"), u("张华"), u("0579-85551234"), u("13605790001"),
            u("0579-85551235"), u("322000"), u("义乌市稠城街道工人北路15号"), 3500, u("义乌农商银行"),
            u("201000123456789"), u("91330782MA2D1234X1"), u("zhanghua@huafeng.com"), u("每月5日对账")},
        {u("GYS002"), u("永康五金工具批发部"), u("成品供应商"), u("吕永明"), u("0579-87112233"), u("13957900002"),
            QString(), u("321300"), u("永康市五金城二期B区36号"), 0, QString(), QString(), QString(), QString(),
            QString()},
        {u("GYS003"), u("上海申达纸业有限公司"), u("原料供应商"), u("赵敏"), u("021-56781234"), u("13801800003"),
            u("021-56781235"), u("200070"), u("上海市静安区共和新路1888号"), 1280.5, u("建设银行闸北支行"),
            u("31001550400050012345"), u("91310106MA1FY1234P"), u("zhaomin@shenda.com.cn"), QString()},
    };
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelmora-samplegen FOLDER\n");
        return 1;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    const QList<const char*> partnerTitles {"编号", "名称", "类型", "联系人", "固定电话", "手机", "传真", "邮编",
        "地址", "期初欠款", "开户银行", "银行帐号", "纳税号", "电子邮箱", "备注"};
    bool ok = writeSample(dir.filePath(u("sample1.xls")),
        {"货品编码", "货品名称", "货品类型", "商品规格", "计量单位", "货品条码", "成本价", "参考售价", "期初数量",
            "库存上限", "库存下限", "产地", "备注"},
        {
            {u("HP0001"), u("农夫山泉饮用天然水"), u("\\\\食品饮料\\饮料"), u("550ml*24瓶"), u("箱"),
                u("6921168509256"), 28.5, 36, 50, 200, 10, u("浙江杭州"), QString()},
            {u("HP0002"), u("康师傅红烧牛肉面"), u("\\\\食品饮料\\休闲食品"), u("105g*24袋"), u("箱"),
                u("6920152400777"), 52, 65, 30, 100, 5, u("天津"), QString()},
            {u("HP0003"), u("得力中性笔0.5mm黑色"), u("\\\\办公用品\\书写工具"), u("12支/盒"), u("盒"),
                u("6921734900012"), 9.6, 15, 120, 500, 20, u("浙江宁波"), u("常备")},
            {u("HP0004"), u("世达十字螺丝刀"), u("\\\\五金工具\\手动工具"), u("PH2*150mm"), u("把"), u("6939554600123"),
                12.8, 19.9, 40, 0, 0, u("上海"), QString()},
            {u("HP0005"), u("晨光A4复印纸70g"), u("\\\\办公用品\\纸张本册"), u("500张/包"), u("包"), u("6928803200456"),
                18.5, 24, 0, 300, 30, u("上海"), u("期初未盘")},
        });
    ok = writeSample(dir.filePath(u("sample2.xls")), partnerTitles, partnerRows(true)) && ok;
    ok = writeSample(dir.filePath(u("sample3.xls")), partnerTitles, partnerRows(false)) && ok;
    ok = writeSample(dir.filePath(u("sample10.xls")),
             {"货品编码", "货品名称", "商品规格", "计量单位", "数量", "单价", "实盘数量", "备注"},
             {
                 {u("HP0001"), u("农夫山泉饮用天然水"), u("550ml*24瓶"), u("箱"), 20, 28.5, QString(), QString()},
                 {u("HP0002"), u("康师傅红烧牛肉面"), u("105g*24袋"), u("箱"), 10, 52, QString(), QString()},
                 {u("HP0003"), u("得力中性笔0.5mm黑色"), u("12支/盒"), u("盒"), 50, 9.6, QString(), u("急用")},
             })
        && ok;
    return ok ? 0 : 1;
}
