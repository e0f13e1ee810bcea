/*
 * Turns the number of a principal activity box into a fixed explanatory text and shows it in a
 * message. The texts sit in a constant table whose position is the box index within G::PBA, so the
 * order of the entries is the only link between a box and its text. definitionText picks the entry
 * and converts its line ends; showDefinition adds a title and hands both to the user interface
 * held by the Context. Nothing is cached or changed between calls, so neither function needs the
 * other to have run first.
 */
#include "criteria/definitions.h"

#include "core/catalogue.h"

namespace kesta {
namespace {

// One text per activity box. Lines are written with "\n" and shown with a carriage return and
// line feed; items are indented by five blanks, members of a sub-heading by ten.
const char* const kDefinitions[15] = {
    // 0 Any Activity
    "Types of Buildings\n"
    "\n"
    "Buildings were classified according to principal activity, which was the primary "
    "business, commerce, or function carried on within each building. A building used for "
    "more than one of the activities listed under the activity boxes was assigned to the "
    "activity that occupied the most floorspace. Buildings in the sample had to be used "
    "primarily for some commercial activity, or be vacant and last used for one,"
    " at some time during the year.\n",

    // 1 Education
    "Education: refers to buildings used for academic or technical classroom instruction. "
    "This category"
    " includes the following:\n"
    "\n"
    "     Schools:\n"
    "          Preschool\n"
    "          Elementary\n"
    "          Junior high\n"
    "          Senior high\n"
    "          College or university classrooms/Laboratories\n"
    "          Vocational School\n"
    "\n"
    "     Other activities that occur on school campuses are reported separately:\n"
    "          Administration (see Office)\n"
    "          Auditorium (see Public Assembly)\n"
    "          Dormitory (see Lodging)\n"
    "          Gymnasium (see Public Assembly)\n"
    "          Infirmary (see Health Care)\n"
    "          Library (see Public Assembly)\n"
    "          Museum (see Public Assembly)\n"
    "          School for the Mentally Retarded (see Health Care)\n"
    "          Stadium (see Public Assembly)\n"
    "          Student Union (see Public Assembly)\n",

    // 2 Food Sales
    "Food Sales: refer to buildings used for retail or wholesale of food. This category "
    "includes the following:\n"
    "\n"
    "     Convenience store Or market\n"
    "     Farmer's market, Fruit/Vegetable market\n"
    "     Meat/Seafood store\n"
    "     Retail bakery\n"
    "     Specialty food store\n"
    "     Supermarket/Grocery store\n",

    // 3 Food Service
    "Food Service: refers to buildings used for preparation and sale of prepared food and "
    "beverages for consumption. This category includes the following:\n"
    "\n"
    "     Prepared-Meal Services:\n"
    "          Cafeteria\n"
    "          Carryout -Service:\n"
    "               Caterer\n"
    "               Fast-food establishment\n"
    "               Pizza parlor\n"
    "               Sandwich shop\n"
    "\n"
    "     Full-Service Restaurant:\n"
    "          Bar\n"
    "          Bar and grill\n"
    "          Coffee shop\n"
    "          Diner\n"
    "          Full-menu-service establishment\n",

    // 4 Health Care
    "Health Care: refers to buildings used as diagnostic and treatment facilities for both "
    "inpatient and outpatient care. Inpatient care includes the following:\n"
    "\n"
    "     Medical Care Hospitals\n"
    "     Medical infirmaries (connected with an institution)\n"
    "     Mental facilities and mental retardation/schools for the mentally retarded\n"
    "     Veterinary facilities and Kennels\n"
    "\n"
    "Excluded from this group are skilled nursing or other residential care facilities "
    "(nursing homes).  These buildings are classified as 'Lodging' buildings.\n"
    "\n"
    "Outpatient care may be medical, dental, or psychiatric. A building used for outpatient "
    "veterinary"
    " care is included as well. Outpatient care includes the following:\n"
    "\n"
    "     Dental clinics\n"
    "     Medical clinic:\n"
    "          Emergency walk - in\n"
    "     Mental health/psychiatric clinic\n"
    "     Veterinary clinic\n",

    // 5 Lodging
    "Lodging: refers to buildings used to offer multiple accommodations for short-term or "
    "long-term residents"
    ". This category includes the following:\n"
    "\n"
    "     Short-Term Residence:\n"
    "          Convention Hotel\n"
    "          Hotel\n"
    "          Inn\n"
    "          Motel\n"
    "          Shelter home\n"
    "          Tourist home\n"
    "\n"
    "     Long-Term Residence:\n"
    "          Boarding house\n"
    "          Convent/monastery\n"
    "          Dormitory/sorority/fraternity\n"
    "          Orphanage\n"
    "\n"
    "(Skilled nursing homes are included in the 'Lodging' category\n",

    // 6 Mercantile and Service
    "Mercantile and Service: refers to buildings used for sales and displays of goods or "
    "services (excluding"
    " food). This category includes the following:\n"
    "\n"
    "     Automotive Sales And Service:\n"
    "          Automobile dealers\n"
    "          Gasoline stations\n"
    "          Motor vehicle repair/service\n"
    "\n"
    "     Retail Sales:\n"
    "          Building materials, garden supply, hardware store\n"
    "          Department stores, apparel stores\n"
    "          Drugstores\n"
    "          Furniture, home-furnishings and home-equipment stores\n"
    "          Multi-retail establishments\n"
    "\n"
    "     Services (Except Food):\n"
    "          Laundry/dry cleaner/car wash\n"
    "          Multi-service establishment\n"
    "          Personal services\n"
    "          Post office\n"
    "\n"
    "     Shopping Mall\n"
    "\n"
    "     Strip Shopping Center\n"
    "\n"
    "     Wholesale Goods (except food)\n",

    // 7 Office
    "Office: refers to buildings used for general office space, professional offices, and "
    "administrative offices. This category includes the following:\n"
    "\n"
    "     Data Processing:\n"
    "          Computer center\n"
    "          Data entry/Keypunch\n"
    "\n"
    "     Financial Office Building:\n"
    "          Bank\n"
    "          Brokerage firm\n"
    "          Insurance\n"
    "          Real estate\n"
    "          Securities\n"
    "\n"
    "     Professional Office Building:\n"
    "          Administration of an institution\n"
    "          Consulting\n"
    "          Corporate\n"
    "          Engineering\n"
    "          Law\n"
    "          Management\n"
    "          Medical\n"
    "          Mixed professional\n",

    // 8 Parking Garage
    "Parking Garage: refers to buildings in which cars are parked. Buildings in this category "
    "need not be"
    " totally enclosed by walls.\n",

    // 9 Public Assembly: the one text without a final line break
    "Public Assembly: refers to buildings in which people gather, in private or public meeting "
    "halls, for social"
    " or recreational activities, (In previous surveys, Public Assembly has been classified "
    "under Assembly.) This category includes the following:\n"
    "\n"
    "     Entertainment building:\n"
    "          Archive/art gallery/exhibit hall/library/museum\n"
    "          Coliseum/arena (enclosed)\n"
    "          Concert hall\n"
    "          Observatory/planetarium\n"
    "          Night Club\n"
    "          Radio/TV station or studio\n"
    "          Theater/movie house/cinema\n"
    "\n"
    "     Recreational facility:\n"
    "          Amusement arcade\n"
    "          Bowling alley\n"
    "          Gymnasium/YMCA/YWCA/athletic facility\n"
    "          Indoor pool\n"
    "          Skating rink (ice skating or roller skating)\n"
    "\n"
    "     Social/Public/Civic Assembly:\n"
    "          Assembly hall\n"
    "          Auditorium/Convention hall\n"
    "          Funeral home\n"
    "          Lecture/Lodge/Meeting hall\n"
    "          Student union\n"
    "\n"
    "     Other Enclosed Assembly Building:\n"
    "          Armory\n"
    "          Passenger terminal\n"
    "          Stadium",

    // 10 Public Order and Safety
    "Public Order and Safety: refers to buildings used for the preservation of law and order "
    "or safety.  This"
    " category includes the following:\n"
    "\n"
    "     Courthouse\n"
    "     Fire station\n"
    "     Jail/prison\n"
    "     Penitentiary\n"
    "     Police station\n"
    "     Reformatory\n"
    "     Sheriffs office\n",

    // 11 Religious Worship
    "Religious Worship: refers to buildings in which people gather for religious activities. "
    "(In previous"
    " surveys, Religious Worship has been classified under Assembly.) This category includes "
    "the following:\n"
    "\n"
    "     Chapel\n"
    "     Church\n"
    "     Mosque\n"
    "     Synagogue\n"
    "     Temple\n",

    // 12 Warehouse and Storage
    "Warehouse and Storage: refers to buildings used to store goods, manufactured products, "
    "merchandise,"
    " or raw materials. This category includes the following:\n"
    "\n"
    "     Refrigerated storage\n"
    "     Nonrefrigerated Warehouse\n"
    "\n"
    "(Refrigerated storage is specifically designed to store perishable goods or merchandise "
    "under refrigeration."
    " Nonrefrigerated warehouses store goods that need no refrigeration.)\n"
    "Refrigerated and nonrefrigerated warehouses are combined under the 'Warehouse' "
    "category.\n",

    // 13 Other
    "Other: refers to buildings used for activities that do not fit into any of the "
    "specifically named categories. This category includes the following:\n"
    "\n"
    "     Crematorium\n"
    "     Hangar\n"
    "     Public restrooms / Showers\n"
    "     Telephone exchange\n"
    "\n"
    "(Also included in the 'Other' category are buildings that have several commercial "
    "activities that together"
    " make up the building's use, none of which occupies most of its floorspace.)\n",

    // 14 Vacant
    "Vacant: refers to commercial buildings in which more floorspace was vacant than was used "
    "for any single\n"
    "commercial activity (as defined above) at the time of interview. Thus a vacant building "
    "may have some\n"
    "occupied floorspace.    \n",
};

} // namespace

// Returns a new string on each call, built from the constant table without a Context, so the text
// can be had without showing anything. The table must keep one entry per index: adjacent literals
// join at compile time, and only the comma after a text ends its entry. A comma lost between
// entries 3 and 4 would merge those two texts, move every later one down by one, and leave
// position 14 a null pointer, all without a compile error, since the array size is given as 15.
QString definitionText(int index) {
    // The bounds are the first and last positions of the 15-entry table, so the 14 has to move
    // together with the array size when an entry is added or removed. Index 0 is a valid entry
    // with a general text about the classification, not a marker for no choice. For -1 or 15 the
    // result is a null QString, for which isEmpty() holds, and the table is not read; without this
    // test such an index would read outside the array.
    if (index < 0 || index > 14)
        return {};
    // Latin-1 decoding makes one character of each byte. The present texts are plain ASCII and
    // come through unchanged, but an accented letter or curly quote saved as UTF-8 would appear as
    // two or three wrong characters. The decoded string is a copy, which lets the next step edit
    // it in place while the table stays constant.
    QString text = QString::fromLatin1(kDefinitions[index]);
    // Each lone line feed becomes two characters, and the inserted ones are not searched again, so
    // the replacement ends after one pass. The text of index 14 holds three line feeds and
    // therefore grows by three characters, while a blank line, written as two line feeds in a row,
    // becomes two full pairs. Entries must keep to bare line feeds: one already written as a pair
    // would end up with a doubled carriage return. No break is added at the end, so index 9 still
    // finishes on its last word.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Takes the index of a box in G::PBA, the same number that the table uses, and works only through
// ctx.user, leaving the box states in the Context as they are. The range test inside
// definitionText covers the body alone: an index outside 0 to 14 gives an empty body, yet the
// message is still requested and caption receives the index as passed. Callers therefore need to
// supply the index of an existing activity box.
void showDefinition(Context& ctx, int index) {
    // The title joins the common prefix to the caption of the box, so for index 7 the caption of
    // box 7 stands above the Office text. Both parts must use the same index, or the heading would
    // name a different activity from the one explained. OK is the only button because the message
    // asks nothing, and no result is read from the call.
    ctx.user.message(kDefinitionTitle + caption(G::PBA, index), definitionText(index),
                     User::Buttons::Ok, User::Icon::None);
}

} // namespace kesta
