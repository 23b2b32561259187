// শেলের ব্রিজ থেকে invoke; ব্রিজ না থাকলে এখানেই থেমে যায়, কোনো বাটন কাজ করে না
const { invoke } = window.__QUORVANE__.core;

const btnJunk = document.getElementById('btn-junk');
const btnRam = document.getElementById('btn-ram');
const statusMessage = document.getElementById('status-message');

// জাঙ্ক ক্লিনার
btnJunk.addEventListener('click', async () => {
    statusMessage.style.color = '#ffcc00';
    statusMessage.innerText = 'জাঙ্ক ফাইল স্ক্যান এবং রিমুভ করা হচ্ছে...';
    btnJunk.disabled = true;
    btnJunk.innerText = '⏳ Cleaning...';
    btnJunk.style.opacity = '0.7';

    try {
        const result = await invoke('clean_junk_files');
        statusMessage.style.color = '#00ffcc';
        statusMessage.innerText = '✅ ' + result;
    } catch (error) {
        statusMessage.style.color = '#ff007f';
        statusMessage.innerText = '❌ সমস্যা হয়েছে: ' + error;
    } finally {
        btnJunk.disabled = false;
        btnJunk.innerText = '🧹 Junk Cleaner';
        btnJunk.style.opacity = '1';
    }
});

// র‍্যাম ক্লিনার
btnRam.addEventListener('click', async () => {
    statusMessage.style.color = '#ffcc00';
    statusMessage.innerText = 'র‍্যাম স্ক্যান করে অব্যবহৃত মেমোরি রিলিজ করা হচ্ছে...';
    btnRam.disabled = true;
    btnRam.innerText = '⏳ Optimizing...';
    btnRam.style.opacity = '0.7';

    try {
        const result = await invoke('optimize_ram');
        statusMessage.style.color = '#00ffcc';
        statusMessage.innerText = '✅ ' + result;
    } catch (error) {
        statusMessage.style.color = '#ff007f';
        statusMessage.innerText = '❌ সমস্যা হয়েছে: ' + error;
    } finally {
        btnRam.disabled = false;
        btnRam.innerText = '🚀 RAM Cleaner';
        btnRam.style.opacity = '1';
    }
});