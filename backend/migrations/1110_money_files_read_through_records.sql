-- Receipts of expenses and settlement documents of income are read and
-- signed by everyone who may read the money row that names them (the
-- tour's money people), not only by whoever uploaded them.
INSERT INTO tourvane_internal.file_references (table_name, column_name) VALUES
  ('expenses', 'receipt_url'),
  ('income', 'settlement_url')
ON CONFLICT DO NOTHING;
SELECT tourvane_internal.apply_file_references();
