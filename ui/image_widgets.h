// Pictures of the interface named by image id ("btImage"): the image box
// draws one picture, the image gauge crops it to a fill fraction.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/node.h"
#include "data/records/image_records.h"
#include "graphics/device/file_texture.h"
#include "graphics/text/font_user_icon.h"
#include "ui/widget_base.h"

namespace vessik::widget {

// The texture of an image record's picture: a name starting with
// "..\sprite\" is a sprite-folder path, any other a picture-folder path.
std::shared_ptr<graphic::file_texture_t> image_texture(const info::imageinf_t& record);

// The inline icon sheet of an image record for fonts: its picture divided
// into n x n cells, n being the record's width; empty without a record.
std::shared_ptr<D3DFont_UserIcon> make_user_icon(std::int32_t image_id);

class image_box_t : public draw::node_t,
                    public readable_rect_t,
                    public writable_position_t<image_box_t>,
                    public writable_scale_t<image_box_t>,
                    public writable_color_t<image_box_t>,
                    public writable_round_t<image_box_t> {
public:
    // An id without a record gives a box without picture that draws nothing.
    image_box_t(std::int32_t image_id, float x, float y, double alpha, float scale);
    image_box_t(const info::imageinf_t& record, float x, float y, double alpha, float scale);

    // Replaces the picture (a null record drops it) and loads it once.
    void set_image(const info::imageinf_t& record);
    // Replaces the picture by a whole picture file of the picture folder,
    // its top-left corner at the position; a file that does not load draws
    // nothing.
    void set_picture(const std::string& name);
    void prepare(draw::context_t& context) override;
    void draw(draw::context_t& context) override;

    const std::array<texture_vertex_t, 4>& vertices() const { return vertices_; }
    const graphic::file_texture_t* texture() const { return texture_.get(); }
    // Texture coordinates of the whole picture: left, top, right, bottom.
    const std::array<float, 4>& uv() const { return uv_; }

protected:
    // The corners from the quad, scale and position.
    void place_corners();

    std::array<texture_vertex_t, 4> vertices_{};
    std::array<float, 4> uv_{};
    serial_watch_t watch_{*this};

private:
    std::shared_ptr<graphic::file_texture_t> texture_;
};

// The picture cropped, not squeezed, to the fill fraction of its value in
// its range (an empty range counts as full).
class image_gauge_t : public image_box_t,
                      public writable_value_t<image_gauge_t>,
                      public writable_range_t<image_gauge_t>,
                      public writable_dir_t<image_gauge_t> {
public:
    image_gauge_t(std::int32_t image_id, directional_t direction, float x, float y, float scale,
                  double alpha);
    void prepare(draw::context_t& context) override;
};

}  // namespace vessik::widget
