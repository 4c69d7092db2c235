// The attribute layout of an icon: the fields its editor shows, in order.
["NAME", "EXT"]
