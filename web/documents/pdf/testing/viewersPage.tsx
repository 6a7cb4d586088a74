// A page of its own for the browser tests of the editor and the PDF preview: built separately from the
// application, so the tests need no route in it.
import { jsPDF } from 'jspdf';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../app/styles.css';
import { Toaster } from '../../../foundation/ui/toaster';
import { RichTextDisplay } from '../../richtext/RichTextDisplay';
import { RichTextEditor } from '../../richtext/RichTextEditor';
import { PdfPreviewDialog } from '../PdfPreviewDialog';

function threePageReport(): jsPDF {
  const doc = new jsPDF({ format: 'a4', unit: 'pt' });
  for (let page = 1; page <= 3; page += 1) {
    if (page > 1) doc.addPage();
    doc.text(`Day sheet page ${page}`, 40, 60);
  }
  return doc;
}

function ViewersPage() {
  const [doc, setDoc] = useState<jsPDF | null>(null);
  const [open, setOpen] = useState(false);
  const [note, setNote] = useState('<p>Parking at venue.com/parking</p>');

  return (
    <main style={{ padding: 16 }}>
      <button
        type="button"
        onClick={() => {
          setDoc(threePageReport());
          setOpen(true);
        }}
      >
        Open preview
      </button>
      <PdfPreviewDialog open={open} onClose={() => setOpen(false)} doc={doc} filename="Day sheet London.pdf" lightMode />
      <RichTextEditor value={note} onChange={setNote} advanced lightMode placeholder="Notes" />
      <output data-testid="note-value">{note}</output>
      <RichTextDisplay content={note} className="note-display" />
      <Toaster />
    </main>
  );
}

createRoot(document.getElementById('root')!).render(<ViewersPage />);
