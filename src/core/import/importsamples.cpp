#include "importsamples.h"

#include "data/export/biff8writer.h"

#include <QDir>
#include <QSaveFile>

namespace {
QString sampleText(const char* text)
{
    return QString::fromUtf8(text);
}

bool sampleWrite(const QString& path, const QList<const char*>& titles, const QList<QVariantList>& rows, QString* error)
{
    QList<ExportTable::Column> cols;
    for (const char* t : titles)
        cols << ExportTable::Column {sampleText(t), QString()};
    QByteArray bytes;
    QString why;
    if (!Biff8Writer::workbook(ExportTable::fromRows(cols, rows), &bytes, &why, sampleText("Sheet1"))) {
        *error = path + QStringLiteral(": ") + why;
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

QList<QVariantList> samplePartnerRows(bool clients)
{
    if (clients)
        return {
            {sampleText("KH101"), sampleText("杭州恒达商贸有限公司"), sampleText("批发客户"), sampleText("王丽"),
                sampleText("0571-88120345"), sampleText("13805710001"), sampleText("0571-88120346"),
                sampleText("310011"), sampleText("杭州市拱墅区湖墅南路88号"), 1200, sampleText("工商银行湖墅支行"),
                sampleText("1202020109900012345"), sampleText("91330105MA27X1234K"), sampleText("wangli@hengda.cn"),
                sampleText("月结30天")},
            {sampleText("KH102"), sampleText("宁波海曙百货商店"), sampleText("零售客户"), sampleText("陈强"),
                sampleText("0574-87301122"), sampleText("13905740002"), QString(), sampleText("315000"),
                sampleText("宁波市海曙区中山西路126号"), 0, sampleText("农业银行海曙支行"),
                sampleText("39101001040012345"), QString(), QString(), QString()},
            {sampleText("KH103"), sampleText("温州鹿城便利连锁"), sampleText("批发客户"), sampleText("林晓燕"),
                sampleText("0577-88236677"), sampleText("13706770003"), QString(), sampleText("325000"),
                sampleText("温州市鹿城区人民路58号"), 560.5, QString(), QString(), QString(),
                sampleText("lxy@lcbl.com"), sampleText("现金结算")},
            {sampleText("KH104"), sampleText("绍兴柯桥红星超市"), sampleText("零售客户"), sampleText("周建国"),
                sampleText("0575-84112233"), sampleText("13857500004"), QString(), sampleText("312030"),
                sampleText("绍兴市柯桥区笛扬路200号"), 0, QString(), QString(), QString(), QString(), QString()},
        };
    return {
        {sampleText("GYS101"), sampleText("义乌市华丰日用品厂"), sampleText("成品供应商"), sampleText("张华"),
            sampleText("0579-85551234"), sampleText("13605790001"), sampleText("0579-85551235"), sampleText("322000"),
            sampleText("义乌市稠城街道工人北路15号"), 3500, sampleText("义乌农商银行"), sampleText("201000123456789"),
            sampleText("91330782MA2D1234X1"), sampleText("zhanghua@huafeng.com"), sampleText("每月5日对账")},
        {sampleText("GYS102"), sampleText("永康五金工具批发部"), sampleText("成品供应商"), sampleText("吕永明"),
            sampleText("0579-87112233"), sampleText("13957900002"), QString(), sampleText("321300"),
            sampleText("永康市五金城二期B区36号"), 0, QString(), QString(), QString(), QString(), QString()},
        {sampleText("GYS103"), sampleText("上海申达纸业有限公司"), sampleText("原料供应商"), sampleText("赵敏"),
            sampleText("021-56781234"), sampleText("13801800003"), sampleText("021-56781235"), sampleText("200070"),
            sampleText("上海市静安区共和新路1888号"), 1280.5, sampleText("建设银行闸北支行"),
            sampleText("31001550400050012345"), sampleText("91310106MA1FY1234P"), sampleText("zhaomin@shenda.com.cn"),
            QString()},
    };
}
} // namespace

QStringList ImportSamples::fileNames()
{
    return {QStringLiteral("sample1.xls"), QStringLiteral("sample2.xls"), QStringLiteral("sample3.xls"),
        QStringLiteral("sample10.xls")};
}

bool ImportSamples::writeAll(const QString& dir, QString* error)
{
    const QDir folder(dir);
    if (!QDir().mkpath(folder.path())) {
        *error = QStringLiteral("cannot make ") + dir;
        return false;
    }
    const QList<const char*> partnerTitles {"编号", "名称", "类型", "联系人", "固定电话", "手机", "传真", "邮编",
        "地址", "期初欠款", "开户银行", "银行帐号", "纳税号", "电子邮箱", "备注"};
    bool ok = sampleWrite(folder.filePath(sampleText("sample1.xls")),
        {"货品编码", "货品名称", "货品类型", "商品规格", "计量单位", "货品条码", "成本价", "参考售价", "期初数量",
            "库存上限", "库存下限", "产地", "备注"},
        {
            {sampleText("HP1001"), sampleText("农夫山泉饮用天然水"), sampleText("\\\\食品饮料\\饮料"),
                sampleText("550ml*24瓶"), sampleText("箱"), sampleText("6921168509256"), 28.5, 36, 50, 200, 10,
                sampleText("浙江杭州"), QString()},
            {sampleText("HP1002"), sampleText("康师傅红烧牛肉面"), sampleText("\\\\食品饮料\\休闲食品"),
                sampleText("105g*24袋"), sampleText("箱"), sampleText("6920152400777"), 52, 65, 30, 100, 5,
                sampleText("天津"), QString()},
            {sampleText("HP1003"), sampleText("得力中性笔0.5mm黑色"), sampleText("\\\\办公用品\\书写工具"),
                sampleText("12支/盒"), sampleText("盒"), sampleText("6921734900012"), 9.6, 15, 120, 500, 20,
                sampleText("浙江宁波"), sampleText("常备")},
            {sampleText("HP1004"), sampleText("世达十字螺丝刀"), sampleText("\\\\五金工具\\手动工具"),
                sampleText("PH2*150mm"), sampleText("把"), sampleText("6939554600123"), 12.8, 19.9, 40, 0, 0,
                sampleText("上海"), QString()},
            {sampleText("HP1005"), sampleText("晨光A4复印纸70g"), sampleText("\\\\办公用品\\纸张本册"),
                sampleText("500张/包"), sampleText("包"), sampleText("6928803200456"), 18.5, 24, 0, 300, 30,
                sampleText("上海"), sampleText("期初未盘")},
        },
        error);
    ok = sampleWrite(folder.filePath(sampleText("sample2.xls")), partnerTitles, samplePartnerRows(true), error) && ok;
    ok = sampleWrite(folder.filePath(sampleText("sample3.xls")), partnerTitles, samplePartnerRows(false), error) && ok;
    ok = sampleWrite(folder.filePath(sampleText("sample10.xls")),
             {"货品编码", "货品名称", "商品规格", "计量单位", "数量", "单价", "实盘数量", "备注"},
             {
                 {sampleText("HP0001"), sampleText("矿泉水"), sampleText("550ml×24"), sampleText("箱"), 20, 24,
                     QString(), QString()},
                 {sampleText("HP0002"), sampleText("绿茶饮料"), sampleText("500ml×15"), sampleText("箱"), 10, 36,
                     QString(), QString()},
                 {sampleText("HP0003"), sampleText("橙汁"), sampleText("1L×12"), sampleText("箱"), 5, 66, QString(),
                     sampleText("急用")},
             },
             error)
        && ok;
    return ok;
}
