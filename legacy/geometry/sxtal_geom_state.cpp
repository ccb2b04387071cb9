// Module state of the diffractometer geometry: the error state and the
// detector block with its setter.
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

namespace vtlo_legacy {

// Sxtal_Geom_Set_Error raises this flag after storing the text, so a caller that sees it set by
// that function finds the matching message.
bool Sxtal_Geom_Error = false;
vtlo::Fixed_String Sxtal_Geom_Message{150};

// Z1_From_Pixel_Angles reads this block and returns a null vector while the distance is 0 or the
// type is outside 1 to 3.
float Det_Distance = 0.0f;
float Det_Pixel_Width = 0.0f;
float Det_Pixel_Height = 0.0f;
int32_t Det_Columns = 0;
int32_t Det_Rows = 0;
int32_t Det_Type = 0;
float Det_Offset_X = 0.0f;
float Det_Offset_Y = 0.0f;
float Det_Offset_Z = 0.0f;

void Sxtal_Geom_Set_Error(std::string_view text) {
    Sxtal_Geom_Message = text;
    Sxtal_Geom_Error = true;
}

void Set_Detector_Block(std::optional<float> distance, std::optional<float> pixel_width,
                        std::optional<float> pixel_height, std::optional<int32_t> columns,
                        std::optional<int32_t> rows, std::optional<int32_t> code) {
    // The six values work as a set. If one is missing, those given are ignored and the whole block
    // comes from Current_Instrm, including its offsets; a complete set puts the offsets at zero.
    if (distance && pixel_width && pixel_height && columns && rows && code) {
        Det_Distance = *distance;
        Det_Pixel_Width = *pixel_width;
        Det_Pixel_Height = *pixel_height;
        Det_Columns = *columns;
        Det_Rows = *rows;
        Det_Type = *code;
        Det_Offset_X = 0.0f;
        Det_Offset_Y = 0.0f;
        Det_Offset_Z = 0.0f;
        return;
    }
    const DIFFRACTOMETER_TYPE& d = Current_Instrm;
    Det_Offset_X = d.det_offsets[0];
    Det_Offset_Y = d.det_offsets[1];
    Det_Offset_Z = d.det_offsets[2];
    Det_Distance = d.dist_det;
    Det_Pixel_Width = d.cathode_gap;
    Det_Pixel_Height = d.anode_gap;
    Det_Columns = d.horiz_pixels;
    Det_Rows = d.vert_pixels;
    Det_Type = d.ipsd;
}

}  // namespace vtlo_legacy
