/*
 * Builds the sample workbooks the import wizard offers. Each file is a title row followed by fixed
 * data rows, turned into a BIFF8 workbook in memory and then saved. writeAll writes the four files
 * that fileNames lists, each through sampleWrite, which reports the failing path together with the
 * writer's or the file's message.
 */
#include "importsamples.h"

#include "app/text.h"
#include "data/export/biff8writer.h"

#include <QDir>
#include <QSaveFile>

namespace {
bool sampleWrite(const QString& path, const QList<const char*>& titles, const QList<QVariantList>& rows, QString* error)
{
    QList<ExportTable::Column> cols;
    // Each title becomes a column; the second member is left empty for every column.
    for (const char* t : titles)
        cols << ExportTable::Column {u8(t), QString()};
    QByteArray bytes;
    QString why;
    // The whole workbook is built in memory before any file is touched, so a writer failure leaves
    // the target path as it was.
    if (!Biff8Writer::workbook(ExportTable::fromRows(cols, rows), &bytes, &why, u8("Sheet1"))) {
        *error = path + QStringLiteral(": ") + why;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write does not leave a partial workbook.
    QSaveFile f(path);
    // A short write counts as a failure too, since the size written is compared with the buffer's
    // size.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

QList<QVariantList> samplePartnerRows(bool clients)
{
    // Four client rows, or three supplier rows; each row has fifteen values in the order of
    // partnerTitles, with the tenth one a number.
    if (clients)
        return {
            {u8("KH101"), u8("杭州恒达商贸有限公司"), u8("批发客户"), u8("王丽"), u8("0571-88120345"),
                u8("13805710001"), u8("0571-88120346"), u8("310011"), u8("杭州市拱墅区湖墅南路88号"), 1200,
                u8("工商银行湖墅支行"), u8("1202020109900012345"), u8("91330105MA27X1234K"), u8("wangli@hengda.cn"),
                u8("月结30天")},
            {u8("KH102"), u8("宁波海曙百货商店"), u8("零售客户"), u8("陈强"), u8("0574-87301122"), u8("13905740002"),
                QString(), u8("315000"), u8("宁波市海曙区中山西路126号"), 0, u8("农业银行海曙支行"),
                u8("39101001040012345"), QString(), QString(), QString()},
            {u8("KH103"), u8("温州鹿城便利连锁"), u8("批发客户"), u8("林晓燕"), u8("0577-88236677"), u8("13706770003"),
                QString(), u8("325000"), u8("温州市鹿城区人民路58号"), 560.5, QString(), QString(), QString(),
                u8("lxy@lcbl.com"), u8("现金结算")},
            {u8("KH104"), u8("绍兴柯桥红星超市"), u8("零售客户"), u8("周建国"), u8("0575-84112233"), u8("13857500004"),
                QString(), u8("312030"), u8("绍兴市柯桥区笛扬路200号"), 0, QString(), QString(), QString(), QString(),
                QString()},
        };
    return {
        {u8("GYS101"), u8("义乌市华丰日用品厂"), u8("成品供应商"), u8("张华"), u8("0579-85551234"), u8("13605790001"),
            u8("0579-85551235"), u8("322000"), u8("义乌市稠城街道工人北路15号"), 3500, u8("义乌农商银行"),
            u8("201000123456789"), u8("91330782MA2D1234X1"), u8("zhanghua@huafeng.com"), u8("每月5日对账")},
        {u8("GYS102"), u8("永康五金工具批发部"), u8("成品供应商"), u8("吕永明"), u8("0579-87112233"), u8("13957900002"),
            QString(), u8("321300"), u8("永康市五金城二期B区36号"), 0, QString(), QString(), QString(), QString(),
            QString()},
        {u8("GYS103"), u8("上海申达纸业有限公司"), u8("原料供应商"), u8("赵敏"), u8("021-56781234"), u8("13801800003"),
            u8("021-56781235"), u8("200070"), u8("上海市静安区共和新路1888号"), 1280.5, u8("建设银行闸北支行"),
            u8("31001550400050012345"), u8("91310106MA1FY1234P"), u8("zhaomin@shenda.com.cn"), QString()},
    };
}
} // namespace

QStringList ImportSamples::fileNames()
{
    // The same four names, in the same order, that writeAll writes.
    return {QStringLiteral("sample1.xls"), QStringLiteral("sample2.xls"), QStringLiteral("sample3.xls"),
        QStringLiteral("sample10.xls")};
}

bool ImportSamples::writeAll(const QString& dir, QString* error)
{
    const QDir folder(dir);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder.path())) {
        *error = QStringLiteral("cannot make ") + dir;
        return false;
    }
    // Shared by the client and the supplier samples, which differ only in their rows.
    const QList<const char*> partnerTitles {"编号", "名称", "类型", "联系人", "固定电话", "手机", "传真", "邮编",
        "地址", "期初欠款", "开户银行", "银行帐号", "纳税号", "电子邮箱", "备注"};
    // Goods rows hold thirteen values in the order of their titles, with prices and stock limits
    // as numbers.
    bool ok = sampleWrite(folder.filePath(u8("sample1.xls")),
        {"货品编码", "货品名称", "货品类型", "商品规格", "计量单位", "货品条码", "成本价", "参考售价", "期初数量",
            "库存上限", "库存下限", "产地", "备注"},
        {
            {u8("HP1001"), u8("农夫山泉饮用天然水"), u8("\\\\食品饮料\\饮料"), u8("550ml*24瓶"), u8("箱"),
                u8("6921168509256"), 28.5, 36, 50, 200, 10, u8("浙江杭州"), QString()},
            {u8("HP1002"), u8("康师傅红烧牛肉面"), u8("\\\\食品饮料\\休闲食品"), u8("105g*24袋"), u8("箱"),
                u8("6920152400777"), 52, 65, 30, 100, 5, u8("天津"), QString()},
            {u8("HP1003"), u8("得力中性笔0.5mm黑色"), u8("\\\\办公用品\\书写工具"), u8("12支/盒"), u8("盒"),
                u8("6921734900012"), 9.6, 15, 120, 500, 20, u8("浙江宁波"), u8("常备")},
            {u8("HP1004"), u8("世达十字螺丝刀"), u8("\\\\五金工具\\手动工具"), u8("PH2*150mm"), u8("把"),
                u8("6939554600123"), 12.8, 19.9, 40, 0, 0, u8("上海"), QString()},
            {u8("HP1005"), u8("晨光A4复印纸70g"), u8("\\\\办公用品\\纸张本册"), u8("500张/包"), u8("包"),
                u8("6928803200456"), 18.5, 24, 0, 300, 30, u8("上海"), u8("期初未盘")},
        },
        error);
    // The call comes before && ok, so every file is still attempted after a failure; *error keeps
    // the message of the last file that failed.
    ok = sampleWrite(folder.filePath(u8("sample2.xls")), partnerTitles, samplePartnerRows(true), error) && ok;
    ok = sampleWrite(folder.filePath(u8("sample3.xls")), partnerTitles, samplePartnerRows(false), error) && ok;
    ok = sampleWrite(folder.filePath(u8("sample10.xls")),
             {"货品编码", "货品名称", "商品规格", "计量单位", "数量", "单价", "实盘数量", "备注"},
             {
                 {u8("HP0001"), u8("矿泉水"), u8("550ml×24"), u8("箱"), 20, 24, QString(), QString()},
                 {u8("HP0002"), u8("绿茶饮料"), u8("500ml×15"), u8("箱"), 10, 36, QString(), QString()},
                 {u8("HP0003"), u8("橙汁"), u8("1L×12"), u8("箱"), 5, 66, QString(), u8("急用")},
             },
             error)
        && ok;
    return ok;
}
