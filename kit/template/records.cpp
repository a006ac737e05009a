// The @NAME@ gauge's records: its header, Linkage and ImportTable (the two
// exports the host looks for), the element chain (face, strip, pointer) and
// the mouse-area list, written with the kit's builders, which stop the build
// on a record that cannot work.
#include "gauge.h"

using namespace gaugebench;

namespace @NAME@ {

extern MovingImageElement Strip;
extern SliderElement Pointer;

// The drawing order, face first.
using Chain = ElementChain<&Face, &Strip, &Pointer>;
constinit Chain NextLists = Chain::nextLists();

// The face, 100 x 50 pixels, bitmap 0x0100.
constinit StaticImageElement Face = staticImage({
    .resourceId = 0x0100,
    .gauge = &Header,
    .nextList = NextLists.after<&Face>(),
});

// The strip (16 x 100, five bands of 20 rows) scrolls behind its window
// (16 x 20, bitmap 0x0203): setting 0 shows the top band, 4 the bottom one.
constinit MovingImageElement Strip = movingImage(
    {
        .resourceId = 0x0200,
        .x = 42,
        .y = 6,
        .imageFlags = layout::kImageFlagTransparentBlack,
        .gauge = &Header,
        .nextList = NextLists.after<&Strip>(),
    },
    {}, movingImageAxis(kSettingVariable, 0.0, kHighestSetting));

// The pointer stands over the scale's left end at 0 and moves 20 pixels a
// setting to the right; its value comes through PointerPosition.
constinit SliderElement Pointer = slider(
    {
        .resourceId = 0x0300,
        .x = 8,
        .y = 34,
        .imageFlags = layout::kImageFlagTransparentBlack,
        .gauge = &Header,
        .nextList = NextLists.after<&Pointer>(),
    },
    sliderAxis(kSettingVariable, 20.0, PointerPosition), {});

constinit ElementHeader* ListHead = Chain::head();

// A parent as big as the face, then its two halves: lower on the left,
// raise on the right. Each area gives the handler the host calls on a click.
constinit MouseAreaList<2> MouseAreas = mouseAreaList({}, {
    {.x = 0, .y = 0, .width = 50, .height = 50, .handler = Lower},
    {.x = 50, .y = 0, .width = 50, .height = 50, .handler = Raise},
});

constinit char Name[] = "@NAME@";

constinit GaugeHeaderRecord Header = gaugeHeader(Name, &ListHead,
                                                 {.query = Query,
                                                  .install = Install,
                                                  .initialize = Initialize,
                                                  .update = Update,
                                                  .generate = Generate,
                                                  .draw = Draw,
                                                  .kill = Kill});

}  // namespace @NAME@

// The module's own start-up and shut-down hooks: nothing to do.
static void __stdcall NoHook() {}

constinit LinkageRecord Linkage = linkage(&@NAME@::Header, NoHook, NoHook);

// The host stores the address of its service table into the first entry.
constinit ImportTableRecord ImportTable = importTable();
