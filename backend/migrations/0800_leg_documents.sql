-- A leg's travel document (its e-ticket or itinerary) is opened by everyone who may read the leg, whatever the
-- folder it was uploaded to.
INSERT INTO tourvane_internal.file_references (table_name, column_name) VALUES ('tourvane_travel_info', 'file_url')
ON CONFLICT DO NOTHING;
SELECT tourvane_internal.apply_file_references();
